/*
 * Starts the helper program with pipes on its standard input and output, and counts it as started
 * only when its first output line is exactly "recording". The write end of the input pipe stays
 * open for the object's life; closing it tells the child to stop, and the destructor then waits
 * until the child has ended.
 */
#include "tests/support/recording_child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

namespace {

constexpr int kStartTimeoutMs = 30000;

// The child's first line, up to a line break, its end or the time out.
std::string FirstLine(int fd) {
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kStartTimeoutMs) <= 0) return line;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') return line;
        line += c;
    }
}

}  // namespace

OtherRecording::OtherRecording(const std::string& path) {
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // Close-on-exec leaves the child only the two ends that dup2 puts on 0 and 1. If it inherited
    // the write end of its own input, it would never see that input end.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    char program[] = RECORDING_HOLDER;
    std::string file = path;
    char* argv[] = {program, file.data(), nullptr};
    if (::posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    toChild_ = toChild[1];
    if (pid_ > 0) started_ = FirstLine(fromChild[0]) == "recording";
    ::close(fromChild[0]);
}

OtherRecording::~OtherRecording() {
    if (toChild_ >= 0) ::close(toChild_);  // the child stops at the end of its input
    if (pid_ <= 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace testsupport
