// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/Archive.h"

#include "sessions/Formats.h"

#include "sessions/Input.h"
#include "sessions/Session.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace diary {

namespace {

// Lowers ASCII letters only, byte by byte. Bytes of non-ASCII UTF-8 characters pass through
// unchanged, and the unsigned char keeps them from turning negative.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // The size check comes first so that s.size() - t.size() cannot wrap around on short names.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool ArchiveName(const std::string& name) {
    const std::string n = Lower(name);
    return EndsWith(n, ".zip") || EndsWith(n, ".tar") || EndsWith(n, ".tar.gz") ||
           EndsWith(n, ".tgz");
}

// An entry whose name leaves the archive: absolute, with a drive, or with a ".." step.
bool LeavesArchive(const std::string& name) {
    // An empty name counts as leaving, as does one starting with either kind of slash.
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return true;
    // A colon as the second character marks a drive, as in "C:x".
    if (name.size() >= 2 && name[1] == ':')
        return true;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(begin, end - begin, "..") == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

std::string Quoted(const std::string& s) {
    return "„" + s + "“";
}

// Whole MiB, rounded down: 256 << 20 bytes shows as "256 MiB".
std::string MiB(std::int64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

using TArchive = std::unique_ptr<archive, int (*)(archive*)>;

TArchive NewReader() {
    // The deleter frees the reader on every return path, including the early returns after a
    // failed open.
    TArchive a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_none(a.get());
    return a;
}

std::string ArchiveError(archive* a) {
    const char* e = archive_error_string(a);
    std::string s = e ? e : "unbekannter Fehler";
    // Trailing dots and newlines are stripped because the text is placed in parentheses in the
    // middle of a German sentence.
    while (!s.empty() && (s.back() == '.' || s.back() == '\n'))
        s.pop_back();
    return s;
}

// Reads the entries one header at a time and hands each possible session to the visitor. Failures
// are reported per entry and the walk goes on, except for damage, too many entries or cancelling,
// which end the walk. Nested archives are opened recursively with depth one higher.
void ReadEntries(archive* a, const std::string& name, TArchiveVisitor& visitor, int depth) {
    std::int64_t entries = 0, empty = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        // Cancelling is checked only between entries, never while an entry is being unpacked.
        if (visitor.Cancelled())
            break;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN itself is accepted; only worse results end the walk, since the stream
        // cannot be trusted past them.
        if (r < ARCHIVE_WARN) {
            visitor.Refused(
                name, sessions::FileMessage(name, "ist als Archiv beschädigt (" + ArchiveError(a) +
                                                      "); der Rest wird nicht gelesen"));
            break;
        }
        // Counted before any skipping, so directories and unrelated files count toward the limit
        // too.
        if (++entries > MaxArchiveEntries) {
            visitor.Refused(name, sessions::FileMessage(
                                      name, "hat mehr als " + std::to_string(MaxArchiveEntries) +
                                                " Einträge; der Rest wird nicht gelesen"));
            break;
        }
        const char* raw = archive_entry_pathname(entry);
        const std::string inner = raw ? raw : "";
        // Shown names are chained, so an entry in a nested archive reads as
        // outer.zip/inner.zip/run.tcx.
        const std::string shown = name + "/" + inner;
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        // Checked before the name filter, so any non-directory entry that escapes the archive is
        // reported, whatever its name.
        if (LeavesArchive(inner)) {
            visitor.Refused(shown, "Der Eintrag " + Quoted(inner) + " im Archiv " + Quoted(name) +
                                       " zeigt aus dem Archiv hinaus (absoluter Pfad oder „..“) "
                                       "und wird nicht gelesen.");
            continue;
        }
        if (archive_entry_filetype(entry) != AE_IFREG || !LooksLikeSessionName(inner))
            continue;
        if (archive_entry_is_encrypted(entry)) {
            visitor.Refused(shown, sessions::FileMessage(
                                       shown, "ist verschlüsselt und wird nicht gelesen (bitte "
                                              "das Archiv ohne Passwort exportieren)"));
            continue;
        }
        // The declared size lets an oversized entry be refused before any of it is read. The loop
        // below still enforces the limit, because the size may be missing or wrong.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxEntryBytes) {
            visitor.Refused(shown, sessions::FileMessage(
                                       shown, "wäre ausgepackt größer als " + MiB(MaxEntryBytes) +
                                                  " und wird als Archivbombe nicht gelesen"));
            continue;
        }
        QByteArray bytes;
        bool tooBig = false;
        std::string error;
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                error = ArchiveError(a);
                break;
            }
            // Stops once the next block would pass the limit; the part already read is thrown
            // away.
            if (bytes.size() + n > MaxEntryBytes) {
                tooBig = true;
                break;
            }
            bytes.append(buffer, n);
        }
        if (tooBig) {
            visitor.Refused(shown, sessions::FileMessage(
                                       shown, "ist ausgepackt größer als " + MiB(MaxEntryBytes) +
                                                  " und wird als Archivbombe nicht gelesen"));
            continue;
        }
        if (!error.empty()) {
            visitor.Refused(shown, sessions::FileMessage(shown, "kann nicht ausgepackt werden (" +
                                                                    error + ")"));
            continue;
        }
        // Empty entries are only counted here and reported together after the loop.
        if (bytes.isEmpty()) {
            ++empty;
            continue;
        }
        // The first 512 bytes are enough to reach the tar marker at offset 257. The top level is
        // depth 1, so with MaxArchiveDepth 4 nested archives are read at depths 2 to 4, and an
        // archive found at depth 4 is refused.
        if (LooksLikeArchive(bytes.left(512), inner)) {
            if (depth >= MaxArchiveDepth)
                visitor.Refused(shown,
                                sessions::FileMessage(shown, "ist ein Archiv in mehr als " +
                                                                 std::to_string(MaxArchiveDepth) +
                                                                 " Ebenen und wird nicht gelesen"));
            else
                ReadArchiveBytes(bytes, shown, visitor, depth + 1);
            continue;
        }
        visitor.Entry(shown, bytes);
    }
    // Reported even when the walk ended early; the wording switches between singular and plural.
    if (empty > 0)
        visitor.Refused(
            name, "Im Archiv " + Quoted(name) + (empty == 1 ? " ist " : " sind ") +
                      std::to_string(empty) +
                      (empty == 1 ? " leere Datei; sie wurde" : " leere Dateien; sie wurden") +
                      " übersprungen.");
}

} // namespace

bool LooksLikeSessionName(const std::string& name) {
    // Archive names, or whatever the sessions code accepts as a session file name.
    return ArchiveName(Lower(name)) || sessions::IsSessionFileName(name);
}

bool LooksLikeArchive(const QByteArray& head, const std::string& name) {
    // A zip's local-file header, or the end-of-directory record that opens an empty zip.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return true;
    // The tar marker sits at offset 257, so at least 262 bytes are needed to see it.
    if (head.size() >= 262 && head.mid(257, 5) == "ustar")
        return true;
    // Packed tar shows as gzip; its name tells it from a packed session.
    const std::string n = Lower(name);
    return head.startsWith("\x1f\x8b") && (EndsWith(n, ".tar.gz") || EndsWith(n, ".tgz"));
}

void ReadArchiveFile(const std::string& path, const std::string& name, TArchiveVisitor& visitor) {
    TArchive a = NewReader();
    // 64 KiB read blocks. A top-level file archive starts at depth 1.
    if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) {
        visitor.Refused(name,
                        sessions::FileMessage(name, "kann nicht als Archiv geöffnet werden (" +
                                                        ArchiveError(a.get()) + ")"));
        return;
    }
    ReadEntries(a.get(), name, visitor, 1);
}

void ReadArchiveBytes(const QByteArray& bytes, const std::string& name, TArchiveVisitor& visitor,
                      int depth) {
    TArchive a = NewReader();
    // The reader borrows the bytes without copying them; they stay alive because ReadEntries
    // finishes before this function returns.
    if (archive_read_open_memory(a.get(), bytes.constData(), std::size_t(bytes.size())) !=
        ARCHIVE_OK) {
        visitor.Refused(name,
                        sessions::FileMessage(name, "kann nicht als Archiv geöffnet werden (" +
                                                        ArchiveError(a.get()) + ")"));
        return;
    }
    ReadEntries(a.get(), name, visitor, depth);
}

} // namespace diary
