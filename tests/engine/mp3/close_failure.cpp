#include "tests/engine/mp3/close_failure.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Plain storage: close runs from other threads and from the program's exit too.
std::atomic<bool> armed{false};
char failPath[4096];
int failError = EIO;
std::atomic<int> failures{0};

}  // namespace

namespace closefailure {

void FailCloseOf(const std::string& path, int error) {
    Off();
    const std::string canonical = std::filesystem::canonical(path).string();
    std::snprintf(failPath, sizeof failPath, "%s", canonical.c_str());
    failError = error;
    failures = 0;
    armed = true;
}

void Off() {
    armed = false;
}

int Failures() {
    return failures;
}

}  // namespace closefailure

// The program's close: the real one through the system call, then the error for the chosen file.
extern "C" int close(int fd) {
    bool fail = false;
    if (armed) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            fail = std::strcmp(target, failPath) == 0;
        }
    }
    const int result = static_cast<int>(::syscall(SYS_close, fd));
    if (!fail || result != 0) return result;
    ++failures;
    errno = failError;
    return -1;
}
