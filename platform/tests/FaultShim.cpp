// SPDX-License-Identifier: GPL-3.0-or-later
// A preloaded library for tests: makes the n-th file-system call of one kind fail, for files
// inside one folder only, so every step of the write path can be made to fail on a real
// system. Set VZ_FAULT=OP:N:ERRNO:FOLDER, with OP one of create, write, short, zero, sync,
// close, rename, fallocate. "short" makes the N-th write write only half of what it was
// asked to and "zero" makes it write nothing, both without an error, as full disks do;
// "intwrite" and "intsync" send the writing thread the signal ERRNO at the N-th write or sync
// and then go on with the call; "intproc" sends it to the whole process at the N-th write, as
// an interrupt from the terminal arrives (on whichever thread does not hold it back). "slow"
// makes every write from the N-th on wait up to ERRNO milliseconds first, a random share of
// them, so that writers running side by side take turns; "thread" makes every thread
// creation from the N-th on fail with ERRNO, as a process at its limit sees it (its FOLDER is
// any, "/"). The
// count starts afresh whenever VZ_FAULT changes; several faults are separated by ";".
// Without VZ_FAULT every call passes through.

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

struct TFault {
    std::string Op;
    long Nth = 0;
    int Errno = 0;
    std::string Folder;
    long Count = 0;
};

struct TState {
    std::mutex Lock;
    std::string LastSetting;
    std::vector<TFault> Faults;
};

// Never destroyed: the system's exit code (and the sanitizers' reports) may still close
// files after this library's own destructors would have run.
TState& State() {
    static TState* state = new TState;
    return *state;
}

// Whether this call of op on path is one to fail; fault is then the one that hit.
bool Hit(const char* op, const std::string& path, TFault& hit) {
    const char* setting = std::getenv("VZ_FAULT");
    if (!setting || !*setting || path.empty())
        return false;
    TState& state = State();
    std::lock_guard<std::mutex> lock(state.Lock);
    if (state.LastSetting != setting) {
        // Several faults are separated by ";", each with a count of its own.
        state.LastSetting = setting;
        state.Faults.clear();
        for (const char* p = setting; *p;) {
            const char* end = std::strchr(p, ';');
            const std::string one(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
            char opName[16] = {};
            TFault f;
            int consumed = 0;
            if (std::sscanf(one.c_str(), "%15[a-z]:%ld:%d:%n", opName, &f.Nth, &f.Errno,
                            &consumed) >= 3 &&
                consumed) {
                f.Op = opName;
                f.Folder = one.substr(static_cast<std::size_t>(consumed));
                state.Faults.push_back(f);
            }
            p = end ? end + 1 : p + std::strlen(p);
        }
    }
    for (TFault& f : state.Faults) {
        const bool sameOp = f.Op == op ||
                            (std::strcmp(op, "write") == 0 &&
                             (f.Op == "short" || f.Op == "zero" || f.Op == "intwrite" ||
                              f.Op == "intproc" || f.Op == "slow")) ||
                            (std::strcmp(op, "sync") == 0 && f.Op == "intsync");
        if (!sameOp || path.compare(0, f.Folder.size(), f.Folder) != 0)
            continue;
        ++f.Count;
        if (f.Count == f.Nth || ((f.Op == "slow" || f.Op == "thread") && f.Count > f.Nth)) {
            hit = f;
            return true;
        }
    }
    return false;
}

std::string PathOf(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink is not one of ours, so this does not recurse.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Whether this call of op on path is one to fail; errno is then set to the fault's.
bool Fails(const char* op, const std::string& path) {
    TFault fault;
    if (!Hit(op, path, fault))
        return false;
    errno = fault.Errno;
    return true;
}

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int OpenCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode, bool at) {
    if ((flags & O_CREAT) && Fails("create", path ? path : ""))
        return -1;
    if (at)
        return Next<int (*)(int, const char*, int, ...)>(name)(dirfd, path, flags, mode);
    return Next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

ssize_t WriteCommon(int fd, size_t count, TFault& fault, bool& shorten, bool& zero) {
    shorten = zero = false;
    if (!Hit("write", PathOf(fd), fault))
        return 1;
    if (fault.Op == "short" && count > 1) {
        shorten = true;
        return 1;
    }
    if (fault.Op == "zero") {
        zero = true;
        return 1;
    }
    if (fault.Op == "intwrite") {
        ::raise(fault.Errno);
        return 1;
    }
    if (fault.Op == "intproc") {
        ::kill(::getpid(), fault.Errno);
        return 1;
    }
    if (fault.Op == "slow") {
        // Each process waits its own random share, so no one order of turns repeats.
        static thread_local unsigned seed = static_cast<unsigned>(::getpid());
        const long ms = fault.Errno > 0 ? rand_r(&seed) % fault.Errno : 0;
        const timespec wait{ms / 1000, ms % 1000 * 1000000};
        ::nanosleep(&wait, nullptr);
        return 1;
    }
    errno = fault.Errno;
    return -1;
}

} // namespace

extern "C" {

#define VZ_MODE_ARG                                                                                \
    mode_t mode = 0;                                                                               \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                           \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = static_cast<mode_t>(va_arg(args, int));                                             \
        va_end(args);                                                                              \
    }

int open(const char* path, int flags, ...) {
    VZ_MODE_ARG
    return OpenCommon("open", 0, path, flags, mode, false);
}
int open64(const char* path, int flags, ...) {
    VZ_MODE_ARG
    return OpenCommon("open64", 0, path, flags, mode, false);
}
int openat(int dirfd, const char* path, int flags, ...) {
    VZ_MODE_ARG
    return OpenCommon("openat", dirfd, path, flags, mode, true);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    VZ_MODE_ARG
    return OpenCommon("openat64", dirfd, path, flags, mode, true);
}

ssize_t write(int fd, const void* data, size_t count) {
    TFault fault;
    bool shorten, zero;
    if (WriteCommon(fd, count, fault, shorten, zero) < 0)
        return -1;
    if (zero)
        return 0;
    return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data,
                                                                shorten ? count / 2 : count);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    TFault fault;
    bool shorten, zero;
    if (WriteCommon(fd, count, fault, shorten, zero) < 0)
        return -1;
    if (zero)
        return 0;
    return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(
        fd, data, shorten ? count / 2 : count, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) {
    return pwrite(fd, data, count, offset);
}

// A sync fails, or is interrupted by a signal and then goes on.
static bool SyncFails(int fd) {
    TFault fault;
    if (!Hit("sync", PathOf(fd), fault))
        return false;
    if (fault.Op == "intsync") {
        ::raise(fault.Errno);
        return false;
    }
    errno = fault.Errno;
    return true;
}

int fsync(int fd) {
    return SyncFails(fd) ? -1 : Next<int (*)(int)>("fsync")(fd);
}
int fdatasync(int fd) {
    return SyncFails(fd) ? -1 : Next<int (*)(int)>("fdatasync")(fd);
}

int close(int fd) {
    TFault fault;
    const bool hit = Hit("close", PathOf(fd), fault);
    const int result = Next<int (*)(int)>("close")(fd);
    if (hit) {
        errno = fault.Errno; // the descriptor is gone all the same, as after a real failure
        return -1;
    }
    return result;
}

int rename(const char* from, const char* to) {
    if (Fails("rename", to ? to : ""))
        return -1;
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (Fails("fallocate", PathOf(fd)))
        return -1;
    return Next<int (*)(int, int, off_t, off_t)>("fallocate")(fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) {
    return fallocate(fd, mode, offset, length);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
    TFault fault;
    if (Hit("thread", "/", fault))
        return fault.Errno;
    return Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
        "pthread_create")(thread, attr, start, arg);
}

} // extern "C"
