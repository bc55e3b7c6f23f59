// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/ChecksumCache.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

template <typename T> T Get(const uchar* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

TFileIdentity TFileIdentity::Of(const struct stat& st) {
    TFileIdentity id;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Size = qint64(st.st_size);
    id.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.ChangedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return id;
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
    FFile.setFileName(FLocation);
    const qint64 size = FFile.size();
    if (size < qint64(MagicSize) || size > qint64(MaxEntries * (4 + MaxPath + TailSize)) ||
        !FFile.open(QIODevice::ReadOnly))
        return;
    FMap = FFile.map(0, size);
    if (!FMap || std::memcmp(FMap, Magic, MagicSize) != 0) {
        FMap = nullptr;
        return;
    }
    // Every record within the file, their names in strictly rising order; anything else is
    // a damaged cache, which is no cache.
    const uchar* const end = FMap + size;
    const uchar* p = FMap + MagicSize;
    std::string_view last;
    while (p != end) {
        if (std::size_t(end - p) < 4 || FOffsets.size() == MaxEntries) {
            FOffsets.clear();
            break;
        }
        const quint32 length = Get<quint32>(p);
        if (length == 0 || length > MaxPath || std::size_t(end - p) < 4 + length + TailSize) {
            FOffsets.clear();
            break;
        }
        const std::string_view path(reinterpret_cast<const char*>(p + 4), length);
        if (!FOffsets.empty() && !(last < path)) {
            FOffsets.clear();
            break;
        }
        FOffsets.push_back(quint32(p - FMap));
        last = path;
        p += 4 + length + TailSize;
    }
    FSeen.assign(FOffsets.size(), 0);
}

TChecksumCache::~TChecksumCache() = default;

std::string_view TChecksumCache::PathAt(std::size_t i) const {
    const uchar* p = FMap + FOffsets[i];
    return {reinterpret_cast<const char*>(p + 4), Get<quint32>(p)};
}

TChecksumCache::TEntry TChecksumCache::EntryAt(std::size_t i) const {
    const uchar* p = FMap + FOffsets[i];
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
    if (const auto it = FNew.find(path); it != FNew.end())
        return it->second.Id == id ? QByteArray(it->second.Hash.data(), qsizetype(HashSize))
                                   : QByteArray();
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
    if (FLocation.isEmpty() || hash.size() != qsizetype(HashSize) || path.empty() ||
        path.size() > MaxPath || nowNs - id.ChangedNs < SettledNs)
        return;
    if (const std::size_t i = Locate(path); i != std::string_view::npos) {
        const TEntry e = EntryAt(i);
        if (e.Id == id && std::memcmp(e.Hash.data(), hash.constData(), HashSize) == 0) {
            FSeen[i] = 1;
            return;
        }
    }
    TEntry& e = FNew[path];
    e.Id = id;
    std::memcpy(e.Hash.data(), hash.constData(), HashSize);
    FChanged = true;
}

void TChecksumCache::Save() {
    if (FLocation.isEmpty() || !FChanged)
        return;
    // This import's files and the others it looked up before the rest, up to the bound;
    // written sorted by name.
    struct TOut {
        std::string_view Path;
        TEntry Entry;
    };
    std::vector<TOut> out;
    out.reserve(FNew.size() + FOffsets.size());
    for (const auto& [path, e] : FNew)
        out.push_back({path, e});
    for (const int pass : {1, 0})
        for (std::size_t i = 0; i < FOffsets.size(); ++i)
            if (FSeen[i] == pass)
                out.push_back({PathAt(i), EntryAt(i)});
    // A name read again in this import keeps its new record only.
    std::stable_sort(out.begin(), out.end(),
                     [](const TOut& a, const TOut& b) { return a.Path < b.Path; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const TOut& a, const TOut& b) { return a.Path == b.Path; }),
              out.end());
    if (out.size() > MaxEntries) {
        // Over the bound, the files this import did not look at go first.
        std::vector<TOut> kept;
        kept.reserve(MaxEntries);
        for (const TOut& o : out)
            if (kept.size() < MaxEntries &&
                (FNew.contains(std::string(o.Path)) || FSeen[Locate(o.Path)] == 1))
                kept.push_back(o);
        for (const TOut& o : out)
            if (kept.size() < MaxEntries && !FNew.contains(std::string(o.Path)) &&
                FSeen[Locate(o.Path)] == 0)
                kept.push_back(o);
        std::sort(kept.begin(), kept.end(),
                  [](const TOut& a, const TOut& b) { return a.Path < b.Path; });
        out = std::move(kept);
    }
    if (!QDir().mkpath(QFileInfo(FLocation).absolutePath()))
        return;
    QSaveFile f(FLocation);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = f.write(Magic, qint64(MagicSize)) == qint64(MagicSize);
    QByteArray record;
    for (const TOut& o : out) {
        if (!ok)
            break;
        record.clear();
        Put(record, quint32(o.Path.size()));
        record.append(o.Path.data(), qsizetype(o.Path.size()));
        Put(record, o.Entry.Id.Device);
        Put(record, o.Entry.Id.Inode);
        Put(record, o.Entry.Id.Size);
        Put(record, o.Entry.Id.ModifiedNs);
        Put(record, o.Entry.Id.ChangedNs);
        record.append(o.Entry.Hash.data(), qsizetype(HashSize));
        ok = f.write(record) == record.size();
    }
    if (ok)
        f.commit();
    else
        f.cancelWriting();
    FChanged = false;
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
