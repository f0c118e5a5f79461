/*
 * Starts programs without a shell and collects their exit statuses; the player and the sine source
 * are built on that. A child can be reaped only once, so the call that sees it end has to keep its
 * status. The player therefore stores the status in exit_ and sets pid_ to -1, and its later calls
 * work from those.
 */
#include "tests/support/winmm.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testwinmm {

namespace {

pid_t SpawnWithOutput(const std::vector<std::string>& argv, int out_fd) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv) {
    return SpawnWithOutput(argv, -1);
}

// Polls every 5 ms. A child ended by a signal gives -1, as does one that was already reaped; a
// timeout of zero goes straight to SIGTERM.
int Wait(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return -1;
    auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return -1;
}

bool Running(pid_t pid) {
    if (pid <= 0) return false;
    int status = 0;
    // The status of a child that has ended is dropped here, so a later Wait for the same id gives
    // -1.
    return waitpid(pid, &status, WNOHANG) == 0;
}

std::string Run(const std::vector<std::string>& argv, int* status) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = SpawnWithOutput(argv, fds[1]);
    // The parent's copy of the write end has to be closed before reading, or the loop below would
    // never see the end of the output.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    int s = Wait(pid, std::chrono::seconds(10));
    if (status != nullptr) *status = pid > 0 ? s : -1;
    return out;
}

Player::Player(const std::vector<std::int16_t>& samples, int rate, int channels,
               const std::string& sink) {
    char name[] = "/tmp/zembrel-signal.XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    file_ = name;
    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(std::int16_t);
    while (left > 0) {
        ssize_t n = write(fd, bytes, left);
        if (n <= 0) break;
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    close(fd);
    pid_ = Spawn({"pacat", "--playback", "--raw", "--device=" + sink, "--format=s16le",
                  "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels),
                  "--volume=65536", "--latency-msec=50", file_});
}

Player::~Player() {
    // Playing reaps a player that has ended, so the signal goes only to an unreaped child, whose
    // id cannot have been given to another process.
    if (Playing()) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!file_.empty()) unlink(file_.c_str());
}

bool Player::Playing() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

bool Player::Finish(std::chrono::milliseconds timeout) {
    // If Playing has already reaped the player, the exit_ it stored decides the result.
    if (pid_ > 0) exit_ = Wait(pid_, timeout);
    pid_ = -1;
    return exit_ == 0;
}

SineSource::SineSource(int rate, int hz) {
    int status = -1;
    const std::string index =
        Run({"pactl", "load-module", "module-sine-source", "source_name=zembrel_sine",
             "rate=" + std::to_string(rate), "frequency=" + std::to_string(hz),
             "source_properties=device.description=" + std::string(kDescription)},
            &status);
    // On failure module_ stays -1, and the destructor then leaves the server's default source
    // alone.
    if (status != 0) return;
    module_ = std::atoi(index.c_str());
    Run({"pactl", "set-default-source", "zembrel_sine"}, &status);
}

SineSource::~SineSource() {
    if (module_ < 0) return;
    Run({"pactl", "set-default-source", "zembrel_sink.monitor"});
    Run({"pactl", "unload-module", std::to_string(module_)});
}

}  // namespace testwinmm
