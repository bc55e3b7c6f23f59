// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/ChecksumCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace diary {

namespace {

constexpr char Magic[] = "VZ-PRUEFSUMMEN 1\n";
constexpr std::size_t MagicSize = sizeof Magic - 1;
constexpr std::size_t HashSize = 32;
constexpr std::size_t MaxPath = 4096;
// About 6 MB at most: several seasons of a whole squad's files.
constexpr std::size_t MaxEntries = 50000;
// A file changed more recently than this when it was read is read again next time.
constexpr qint64 SettledNs = qint64{2'000'000'000};

template <typename T> void Put(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> bool Take(const char*& p, const char* end, T& value) {
    if (std::size_t(end - p) < sizeof value)
        return false;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return true;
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
    QFile f(FLocation);
    if (!f.open(QIODevice::ReadOnly) || f.size() > qint64(MaxEntries * (MaxPath + 100)))
        return;
    const QByteArray all = f.readAll();
    const char* p = all.constData();
    const char* const end = p + all.size();
    if (all.size() < qsizetype(MagicSize) || std::memcmp(p, Magic, MagicSize) != 0)
        return;
    p += MagicSize;
    while (p != end && FEntries.size() < MaxEntries) {
        quint32 length = 0;
        TEntry e;
        if (!Take(p, end, length) || length == 0 || length > MaxPath ||
            std::size_t(end - p) < length) {
            FEntries.clear(); // damaged: as if there were none
            return;
        }
        std::string path(p, length);
        p += length;
        if (!Take(p, end, e.Id.Device) || !Take(p, end, e.Id.Inode) || !Take(p, end, e.Id.Size) ||
            !Take(p, end, e.Id.ModifiedNs) || !Take(p, end, e.Id.ChangedNs) ||
            std::size_t(end - p) < HashSize) {
            FEntries.clear();
            return;
        }
        std::memcpy(e.Hash.data(), p, HashSize);
        p += HashSize;
        FEntries.insert_or_assign(std::move(path), std::move(e));
    }
}

QByteArray TChecksumCache::Find(const std::string& path, const TFileIdentity& id) {
    const auto it = FEntries.find(path);
    if (it == FEntries.end() || !(it->second.Id == id))
        return {};
    it->second.Seen = true;
    return QByteArray(it->second.Hash.data(), qsizetype(HashSize));
}

void TChecksumCache::Remember(const std::string& path, const TFileIdentity& id,
                              const QByteArray& hash, qint64 nowNs) {
    if (FLocation.isEmpty() || hash.size() != qsizetype(HashSize) || path.empty() ||
        path.size() > MaxPath || nowNs - id.ChangedNs < SettledNs)
        return;
    TEntry& e = FEntries[path];
    if (e.Id == id && std::memcmp(e.Hash.data(), hash.constData(), HashSize) == 0) {
        e.Seen = true;
        return;
    }
    e.Id = id;
    std::memcpy(e.Hash.data(), hash.constData(), HashSize);
    e.Seen = true;
    FChanged = true;
}

void TChecksumCache::Save() {
    if (FLocation.isEmpty() || !FChanged)
        return;
    if (!QDir().mkpath(QFileInfo(FLocation).absolutePath()))
        return;
    QSaveFile f(FLocation);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = f.write(Magic, qint64(MagicSize)) == qint64(MagicSize);
    std::size_t written = 0;
    QByteArray record;
    const auto write = [&](bool seen) {
        for (const auto& [path, e] : FEntries) {
            if (!ok || e.Seen != seen || written == MaxEntries)
                continue;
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
            ++written;
        }
    };
    write(true);
    write(false);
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
