// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/Input.h"

#include "platform/Files.h"
#include "sessions/Session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace sessions {

// Builds the sentence from a name and a clause given without the closing full stop: "a.fit" and
// "ist leer" give 'Datei "a.fit" ist leer.'.
std::string FileMessage(const std::string& name, const std::string& what) {
    return "Datei \"" + name + "\" " + what + ".";
}

TFileSource::TFileSource(const std::string& path, const std::string& name, TReadProgress* progress)
    : FName(name), FProgress(progress) {
    // Opened without blocking: a FIFO without a writer must not hang the program; only a
    // regular file is read.
    FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (FFd < 0)
        throw ESessionError(FileMessage(name, std::string("kann nicht geöffnet werden: ") +
                                                  platform::SystemErrorText(errno).toStdString()));
    struct stat st {};
    // If fstat fails, st stays zeroed, so S_ISDIR is false and the file is reported as not a
    // regular file. The descriptor is closed here because no destructor runs for a constructor
    // that throws.
    if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(FFd);
        FFd = -1;
        throw ESessionError(FileMessage(name, folder ? "ist ein Verzeichnis, keine Aufzeichnung"
                                                     : "ist keine gewöhnliche Datei"));
    }
    ::fcntl(FFd, F_SETFL, O_RDONLY);
    ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileSource::~TFileSource() {
    if (FFd >= 0)
        ::close(FFd);
}

std::size_t TFileSource::Read(std::uint8_t* to, std::size_t n) {
    // Cancellation is checked once per call, before the read, so a cancelled read stops at the
    // next buffer fill with ESessionCancelled rather than ESessionError.
    if (FProgress && FProgress->Cancel && FProgress->Cancel->load(std::memory_order_relaxed))
        throw ESessionCancelled(FileMessage(FName, "wurde nicht zu Ende gelesen (abgebrochen)"));
    // A read cut short by a signal (EINTR) is retried. Any other failure throws with the system's
    // error text, and a return of 0 passes through as the end.
    for (;;) {
        const ssize_t got = ::read(FFd, to, n);
        if (got >= 0) {
            if (FProgress)
                FProgress->Bytes.fetch_add(std::uint64_t(got), std::memory_order_relaxed);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            throw ESessionError(
                FileMessage(FName, std::string("kann nicht gelesen werden: ") +
                                       platform::SystemErrorText(errno).toStdString()));
    }
}

// Copies from the front of the view and drops what was copied, so once the view is empty every
// call returns 0, the end.
std::size_t TMemorySource::Read(std::uint8_t* to, std::size_t n) {
    n = std::min(n, FBytes.size());
    std::memcpy(to, FBytes.data(), n);
    FBytes.remove_prefix(n);
    return n;
}

TGzipSource::TGzipSource(TInput& in, const std::string& name)
    : FIn(in), FName(name), FZ(std::make_unique<z_stream>()) {
    // 15 + 16: a gzip wrapper, not zlib's own.
    if (inflateInit2(FZ.get(), 15 + 16) != Z_OK)
        throw ESessionError(FileMessage(name, "kann nicht entpackt werden (zu wenig Speicher)"));
}

TGzipSource::~TGzipSource() {
    inflateEnd(FZ.get());
}

std::size_t TGzipSource::Read(std::uint8_t* to, std::size_t n) {
    z_stream& z = *FZ;
    std::size_t produced = 0;
    // Loops until at least one byte comes out, because a return of 0 means the end to the caller.
    // Input that runs out before the gzip end marks the output as cut instead of failing.
    while (produced == 0 && !FEnd) {
        if (!FIn.Need(1)) {
            FCut = true;
            FEnd = true;
            break;
        }
        // At most 1 GiB is offered and asked for per round, because z_stream counts in uInt.
        const std::size_t offered = std::min<std::size_t>(FIn.Available(), 1u << 30);
        z.next_in = const_cast<Bytef*>(FIn.Data());
        z.avail_in = static_cast<uInt>(offered);
        z.next_out = to + produced;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(n - produced, 1u << 30));
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t used = offered - z.avail_in;
        FIn.Skip(used);
        FPacked += used;
        produced = n - z.avail_out;
        if (rc == Z_STREAM_END) {
            // Several members one after the other are one file (gzip allows it); anything
            // else after the end is left unread.
            if (FIn.Need(2) && FIn.Data()[0] == 0x1f && FIn.Data()[1] == 0x8b)
                inflateReset(&z);
            else
                FEnd = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            throw ESessionError(FileMessage(FName, "ist kein gültiges gzip-Archiv (die "
                                                   "gepackten Daten sind beschädigt)"));
        } else if (rc == Z_BUF_ERROR && used == 0 && produced == 0) {
            throw ESessionError(FileMessage(FName, "ist kein gültiges gzip-Archiv"));
        }
    }
    FUnpacked += produced;
    // The unpacked total has a hard bound. From RatioCheckFrom bytes on, the unpacked bytes per
    // packed byte are bounded too, with the packed count taken as at least 1.
    if (FUnpacked > MaxUnpackedBytes ||
        (FUnpacked > RatioCheckFrom &&
         FUnpacked / std::max<std::uint64_t>(FPacked, 1) > MaxPackingRatio))
        throw ESessionError(FileMessage(
            FName, "wird nicht entpackt: der Inhalt wäre unverhältnismäßig groß (mehr als " +
                       std::to_string(FUnpacked >> 20) + " MiB aus " +
                       std::to_string(std::max<std::uint64_t>(FPacked >> 10, 1)) +
                       " KiB, eine Entpackbombe)"));
    return produced;
}

// The buffer starts at 1 << 18 = 262144 bytes and grows only when a caller needs more than that in
// one piece.
TInput::TInput(TByteSource& source) : FSource(source), FBuffer(std::size_t{1} << 18) {}

bool TInput::Fill(std::size_t n) {
    // Once the source has returned 0 it is not read again, and only what is buffered counts.
    if (FSourceEnded)
        return FEnd - FBegin >= n;
    // Keep what is left at the front, then read behind it.
    if (FBegin > 0) {
        // With FBegin 262000 and FEnd 262144, the 144 unconsumed bytes move to position 0, leaving
        // 262000 bytes free to read into.
        std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FBegin = 0;
    }
    if (FBuffer.size() < n)
        FBuffer.resize(n);
    // Each read takes as much as fits, not just n, so most later Need calls are served from the
    // buffer.
    while (FEnd < n) {
        const std::size_t got = FSource.Read(FBuffer.data() + FEnd, FBuffer.size() - FEnd);
        if (got == 0) {
            FSourceEnded = true;
            break;
        }
        FEnd += got;
    }
    return FEnd - FBegin >= n;
}

} // namespace sessions
