/*
 * Notes are kept under one mutex: Watch starts an empty list, the replaced fdatasync adds to it
 * while armed, and Off stops the noting but leaves the list for Flushes to copy out.
 */
#include "tests/engine/wrecord/sync_probe.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

std::mutex lock;
bool armed = false;
std::string watched;
std::vector<syncprobe::Flush> flushes;

bool IsWatched(int fd) {
    char link[32];
    // The kernel resolves symbolic links in this path, so Watch stores the canonical form to
    // compare with.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    // readlink truncates silently, so a completely filled buffer counts as no match.
    return n > 0 && static_cast<std::size_t>(n) < sizeof target &&
           watched == std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

namespace syncprobe {

void Watch(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    watched = std::filesystem::canonical(path).string();
    flushes.clear();
    armed = true;
}

void Off() {
    std::lock_guard<std::mutex> guard(lock);
    armed = false;
}

std::vector<Flush> Flushes() {
    std::lock_guard<std::mutex> guard(lock);
    return flushes;
}

}  // namespace syncprobe

// The program's fdatasync: notes what the watched file holds, then the real flush.
extern "C" int fdatasync(int fd) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (armed && IsWatched(fd)) {
            syncprobe::Flush f;
            struct stat st {};
            if (::fstat(fd, &st) == 0) f.fileSize = st.st_size;
            unsigned char field[4] = {};
            // pread leaves the file position alone, so the writer's next write is not displaced.
            if (::pread(fd, field, 4, 40) == 4) {
                f.dataSizeField = field[0] | (field[1] << 8) | (field[2] << 16) |
                                  (static_cast<std::uint32_t>(field[3]) << 24);
            }
            flushes.push_back(f);
        }
    }
    // Calling fdatasync by name here would recurse.
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
