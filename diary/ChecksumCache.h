// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checksums of files an import has read before, for as long as the file system says the
// file is unchanged: the same device and inode, size, modification and status-change time.
// Any write to a file, a copy over it or a rename onto its name changes one of them, as the
// status-change time can only be set by the system. A second import of a folder then
// finds the sessions already in the diary without reading a byte of them. Only files that
// had not changed for a while when they were read are kept: a write within the same tick of
// the file system's clock would not show in the times.

#include <QByteArray>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace diary {

struct TFileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;

    static TFileIdentity Of(const struct stat& st);
    bool operator==(const TFileIdentity&) const = default;
};

// Whether the file system of the open file fd keeps times that say every change: not so on
// FAT and exFAT (watches, cards: times in two-second steps, no status-change time of their
// own), nor on network and user-space file systems (another machine's clock).
bool TimesShowEveryChange(int fd);

class TChecksumCache {
public:
    // The user's cache folder, beside the diary's own data folder name. Empty: none.
    static QString DefaultLocation();

    // Reads the cache at location; one that is missing, foreign or damaged is empty. Its
    // records stay as they are in the file, found by name: a large cache costs an import
    // only the records it looks at, not an entry each.
    explicit TChecksumCache(QString location);

    // The SHA-256 of the file at path as it was read before, or an empty array when the
    // file is not known or has changed since. A file looked up is kept at the next Save().
    QByteArray Find(const std::string& path, const TFileIdentity& id);
    // The checksum of the file's bytes as read just after id was taken; nowNs is the time of
    // that reading. A file changed less than a few seconds before, or dated after it, is not
    // kept.
    void Remember(const std::string& path, const TFileIdentity& id, const QByteArray& hash,
                  qint64 nowNs);
    // Room for the records of files about to be read, whose names take pathBytes.
    void Reserve(std::size_t files, std::size_t pathBytes);
    // Writes the files of this import and the records it looked up, then older ones up to
    // a bound, sorted by name, through a new file renamed into place. A cache that cannot be
    // written is no fault of the import.
    void Save();

    // The key of a path named relative to the working folder.
    static std::string Absolute(const std::string& path);

private:
    struct TEntry {
        TFileIdentity Id;
        std::array<char, 32> Hash{};
    };
    struct TNew {
        std::size_t PathAt = 0, PathSize = 0; // in FNewPaths
        TEntry Entry;
    };
    // The records of the file as it was read, in the order of their names.
    std::string_view PathAt(std::size_t i) const;
    TEntry EntryAt(std::size_t i) const;
    // The record for path, or npos.
    std::size_t Locate(std::string_view path) const;

    QString FLocation;
    QByteArray FData;
    std::vector<quint32> FOffsets; // of each record in FData
    std::vector<char> FSeen;       // of each record: found or confirmed in this import
    // Read in this import, their names one after the other in one string.
    std::vector<TNew> FNew;
    std::string FNewPaths;
};

} // namespace diary
