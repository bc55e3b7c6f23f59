// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Account exports and other archives (zip, tar), read as a stream: every entry that may be a
// session comes into memory with a bound on its unpacked size, zips inside zips are opened
// the same way, and nothing is ever unpacked to disk.

#include <QByteArray>

#include <cstdint>
#include <string>

namespace diary {

// The most one entry may unpack to: a year of one-second samples is a few megabytes.
constexpr std::int64_t MaxEntryBytes = std::int64_t{256} << 20;
// Archives inside archives, at most this deep.
constexpr int MaxArchiveDepth = 4;
// Entries read from one archive at most, whatever they are.
constexpr std::int64_t MaxArchiveEntries = 1'000'000;

class TArchiveVisitor {
public:
    virtual ~TArchiveVisitor() = default;
    // An entry that may be a session (.fit, .tcx, .gpx, also .gz), name as archive/entry.
    virtual void Entry(const std::string& name, const QByteArray& bytes) = 0;
    // An entry or archive that cannot be read; message is one German sentence.
    virtual void Refused(const std::string& name, const std::string& message) = 0;
    // Whether to stop between entries.
    virtual bool Cancelled() = 0;
};

// Whether a file's first bytes (or its name) make it an archive for ReadArchive.
bool LooksLikeArchive(const QByteArray& head, const std::string& name);
// Whether a name found in a folder or an archive may hold a session or an archive.
bool LooksLikeSessionName(const std::string& name);

// Reads the archive at path (shown as name), or in bytes, and hands its entries on. Empty
// entries are counted into one line per archive instead of one complaint each.
void ReadArchiveFile(const std::string& path, const std::string& name, TArchiveVisitor& visitor);
void ReadArchiveBytes(const QByteArray& bytes, const std::string& name, TArchiveVisitor& visitor,
                      int depth = 1);

} // namespace diary
