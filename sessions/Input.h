// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte streams the readers take their files from: a file, bytes in memory, and gzip
// unpacked on the way. Internal to the session readers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct z_stream_s z_stream;

namespace sessions {

struct TReadProgress;

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to n bytes into to; returns 0 only at the end. Throws ESessionError.
    virtual std::size_t Read(std::uint8_t* to, std::size_t n) = 0;
};

// A regular file, read with plain system calls. Anything else (a folder, a pipe, a device)
// is refused when opened, so that nothing blocks.
class TFileSource : public TByteSource {
public:
    TFileSource(const std::string& path, const std::string& name,
                TReadProgress* progress = nullptr);
    ~TFileSource() override;
    std::size_t Read(std::uint8_t* to, std::size_t n) override;

private:
    int FFd = -1;
    std::string FName;
    TReadProgress* FProgress;
};

class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::string_view bytes) : FBytes(bytes) {}
    std::size_t Read(std::uint8_t* to, std::size_t n) override;

private:
    std::string_view FBytes;
};

class TInput;

// gzip (one or more members) unpacked from what in holds, with a bound on the unpacked size.
// A packed file cut short ends where its packed content ends: what was unpacked before is
// whole, and Cut() tells.
class TGzipSource : public TByteSource {
public:
    TGzipSource(TInput& in, const std::string& name);
    ~TGzipSource() override;
    std::size_t Read(std::uint8_t* to, std::size_t n) override;
    bool Cut() const { return FCut; }

private:
    TInput& FIn;
    std::string FName;
    std::unique_ptr<z_stream> FZ;
    bool FEnd = false, FCut = false;
    std::uint64_t FPacked = 0, FUnpacked = 0;
};

// Leaves new elements as they are instead of zeroing them: a buffer that is always written
// before it is read, and whose quarter megabyte would otherwise be cleared for every file.
template <class T> struct TUninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = TUninitializedAllocator<U>; };
    TUninitializedAllocator() = default;
    template <class U> TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}
    template <class U, class... TArgs> void construct(U* p, TArgs&&... args) {
        if constexpr (sizeof...(TArgs) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
    }
};

// A buffer over a source: readers look at the next bytes in one piece and then consume them.
class TInput {
public:
    explicit TInput(TByteSource& source);

    // Makes at least n bytes available at Data(); false when the source ends first (then
    // Available() holds what is left).
    bool Need(std::size_t n) { return FEnd - FBegin >= n || Fill(n); }
    const std::uint8_t* Data() const { return FBuffer.data() + FBegin; }
    std::size_t Available() const { return FEnd - FBegin; }
    // Consumes n of the available bytes.
    void Skip(std::size_t n) {
        FBegin += n;
        FConsumed += n;
    }
    // Bytes consumed so far.
    std::uint64_t Consumed() const { return FConsumed; }
    // Whether the source has nothing more (reads ahead when the buffer is empty).
    bool AtEnd() { return !Need(1); }

private:
    bool Fill(std::size_t n);

    TByteSource& FSource;
    std::vector<std::uint8_t, TUninitializedAllocator<std::uint8_t>> FBuffer;
    std::size_t FBegin = 0, FEnd = 0;
    std::uint64_t FConsumed = 0;
    bool FSourceEnded = false;
};

// The German sentence for a file: 'Datei "<name>" <what>.'
std::string FileMessage(const std::string& name, const std::string& what);

} // namespace sessions
