// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/ChecksumCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace diary {

namespace {

constexpr char Magic[] = "VZ-PRUEFSUMMEN 2\n";
constexpr std::size_t MagicSize = sizeof Magic - 1;
constexpr std::size_t HashSize = 32;
constexpr std::size_t MaxPath = 4096;
// After its name, a record holds five numbers of eight bytes and the checksum.
constexpr std::size_t TailSize = 5 * 8 + HashSize;
// About 6 MB at most: several seasons of a whole squad's files.
constexpr std::size_t MaxEntries = 50000;
// A file changed more recently than this when it was read is read again next time.
constexpr qint64 SettledNs = qint64{2'000'000'000};

template <typename T> void Put(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> T Get(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Nanoseconds since 1970, held at the ends of the range for times centuries away, which
// any owner of a file can set.
qint64 Nanoseconds(const timespec& t) {
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000'000 - 1;
    if (t.tv_sec > limit)
        return std::numeric_limits<qint64>::max();
    if (t.tv_sec < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

TFileIdentity TFileIdentity::Of(const struct stat& st) {
    TFileIdentity id;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Size = qint64(st.st_size);
    id.ModifiedNs = Nanoseconds(st.st_mtim);
    id.ChangedNs = Nanoseconds(st.st_ctim);
    return id;
}

bool TimesShowEveryChange(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL: // exFAT
    case 0x5346544EUL: // NTFS
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x564C:       // NCP
        return false;
    default:
        return true;
    }
}

QString TChecksumCache::DefaultLocation() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/vazazadizuzevevadurez/pruefsummen");
}

TChecksumCache::TChecksumCache(QString location) : FLocation(std::move(location)) {
    if (FLocation.isEmpty())
        return;
    // Read whole, not mapped: another program may rewrite the file meanwhile. Only a file:
    // opening a pipe put in its place would wait for a writer forever.
    if (!QFileInfo(FLocation).isFile())
        return;
    QFile f(FLocation);
    if (!f.open(QIODevice::ReadOnly) || f.size() < qint64(MagicSize) ||
        f.size() > qint64(MaxEntries * (4 + MaxPath + TailSize)))
        return;
    FData = f.readAll();
    if (FData.size() < qsizetype(MagicSize) || std::memcmp(FData.constData(), Magic, MagicSize)) {
        FData.clear();
        return;
    }
    // Every record within the file, their names in strictly rising order; anything else is
    // a damaged cache, which is no cache.
    const char* const begin = FData.constData();
    const char* const end = begin + FData.size();
    const char* p = begin + MagicSize;
    std::string_view last;
    while (p != end) {
        quint32 length = 0;
        if (std::size_t(end - p) < 4 || FOffsets.size() == MaxEntries ||
            (length = Get<quint32>(p)) == 0 || length > MaxPath ||
            std::size_t(end - p) - 4 < length + TailSize) {
            FOffsets.clear();
            break;
        }
        const std::string_view path(p + 4, length);
        if (!FOffsets.empty() && !(last < path)) {
            FOffsets.clear();
            break;
        }
        FOffsets.push_back(quint32(p - begin));
        last = path;
        p += 4 + length + TailSize;
    }
    if (FOffsets.empty())
        FData.clear();
    FSeen.assign(FOffsets.size(), 0);
}

std::string_view TChecksumCache::PathAt(std::size_t i) const {
    const char* p = FData.constData() + FOffsets[i];
    return {p + 4, Get<quint32>(p)};
}

TChecksumCache::TEntry TChecksumCache::EntryAt(std::size_t i) const {
    const char* p = FData.constData() + FOffsets[i];
    p += 4 + Get<quint32>(p);
    TEntry e;
    e.Id.Device = Get<quint64>(p);
    e.Id.Inode = Get<quint64>(p + 8);
    e.Id.Size = Get<qint64>(p + 16);
    e.Id.ModifiedNs = Get<qint64>(p + 24);
    e.Id.ChangedNs = Get<qint64>(p + 32);
    std::memcpy(e.Hash.data(), p + 40, HashSize);
    return e;
}

std::size_t TChecksumCache::Locate(std::string_view path) const {
    std::size_t low = 0, high = FOffsets.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const std::string_view here = PathAt(mid);
        if (here == path)
            return mid;
        if (here < path)
            low = mid + 1;
        else
            high = mid;
    }
    return std::string_view::npos;
}

QByteArray TChecksumCache::Find(const std::string& path, const TFileIdentity& id) {
    const std::size_t i = Locate(path);
    if (i == std::string_view::npos)
        return {};
    const TEntry e = EntryAt(i);
    if (!(e.Id == id))
        return {};
    FSeen[i] = 1;
    return QByteArray(e.Hash.data(), qsizetype(HashSize));
}

void TChecksumCache::Remember(const std::string& path, const TFileIdentity& id,
                              const QByteArray& hash, qint64 nowNs) {
    // Both times well before the reading: a write in the same tick of the clock would leave
    // them as they are.
    const qint64 settled = nowNs - SettledNs;
    if (FLocation.isEmpty() || hash.size() != qsizetype(HashSize) || path.empty() ||
        path.size() > MaxPath || id.ChangedNs > settled || id.ModifiedNs > settled)
        return;
    if (const std::size_t i = Locate(path); i != std::string_view::npos) {
        const TEntry e = EntryAt(i);
        if (e.Id == id && std::memcmp(e.Hash.data(), hash.constData(), HashSize) == 0) {
            FSeen[i] = 1;
            return;
        }
    }
    TNew n;
    n.PathAt = FNewPaths.size();
    n.PathSize = path.size();
    n.Entry.Id = id;
    std::memcpy(n.Entry.Hash.data(), hash.constData(), HashSize);
    FNewPaths += path;
    FNew.push_back(n);
}

void TChecksumCache::Reserve(std::size_t files, std::size_t pathBytes) {
    FNew.reserve(FNew.size() + files);
    FNewPaths.reserve(FNewPaths.size() + pathBytes);
}

void TChecksumCache::Save() {
    if (FLocation.isEmpty() || FNew.empty())
        return;
    const auto newPath = [this](const TNew& n) {
        return std::string_view(FNewPaths).substr(n.PathAt, n.PathSize);
    };
    // The new records by name, the last of a name read twice; in place, as an import of
    // many files holds many of them.
    // (A name's records keep their order by where their names were put, without the
    // buffer a stable sort takes.)
    std::sort(FNew.begin(), FNew.end(), [&](const TNew& a, const TNew& b) {
        const std::string_view pa = newPath(a), pb = newPath(b);
        return pa < pb || (pa == pb && a.PathAt < b.PathAt);
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < FNew.size(); ++k) {
        if (kept > 0 && newPath(FNew[kept - 1]) == newPath(FNew[k]))
            FNew[kept - 1] = FNew[k];
        else
            FNew[kept++] = FNew[k];
    }
    FNew.resize(kept);
    const std::vector<TNew>& fresh = FNew;
    // Over the bound, old records this import did not look at are left out first.
    std::size_t replaced = 0, unseen = 0;
    for (const TNew& n : fresh)
        if (Locate(newPath(n)) != std::string_view::npos)
            ++replaced;
    for (const char seen : FSeen)
        unseen += seen ? 0 : 1;
    const std::size_t total = fresh.size() + FOffsets.size() - replaced;
    std::size_t dropUnseen = total > MaxEntries ? std::min(unseen, total - MaxEntries) : 0;
    std::size_t room = MaxEntries;

    if (!QDir().mkpath(QFileInfo(FLocation).absolutePath()))
        return;
    QSaveFile f(FLocation);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = f.write(Magic, qint64(MagicSize)) == qint64(MagicSize);
    QByteArray record;
    const auto write = [&](std::string_view path, const TEntry& e) {
        if (!ok || room == 0)
            return;
        --room;
        record.clear();
        Put(record, quint32(path.size()));
        record.append(path.data(), qsizetype(path.size()));
        Put(record, e.Id.Device);
        Put(record, e.Id.Inode);
        Put(record, e.Id.Size);
        Put(record, e.Id.ModifiedNs);
        Put(record, e.Id.ChangedNs);
        record.append(e.Hash.data(), qsizetype(HashSize));
        ok = f.write(record) == record.size();
    };
    // Both lists are sorted by name: merged, the new record wins.
    std::size_t i = 0, j = 0;
    while (i < FOffsets.size() || j < fresh.size()) {
        const bool takeNew =
            j < fresh.size() && (i == FOffsets.size() || newPath(fresh[j]) <= PathAt(i));
        if (takeNew) {
            if (i < FOffsets.size() && newPath(fresh[j]) == PathAt(i))
                ++i;
            write(newPath(fresh[j]), fresh[j].Entry);
            ++j;
        } else {
            if (!FSeen[i] && dropUnseen > 0)
                --dropUnseen;
            else
                write(PathAt(i), EntryAt(i));
            ++i;
        }
    }
    if (ok)
        f.commit();
    else
        f.cancelWriting();
    FNew.clear();
    FNewPaths.clear();
}

std::string TChecksumCache::Absolute(const std::string& path) {
    if (path.starts_with('/'))
        return path;
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return path;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data()) + "/" + path;
}

} // namespace diary
