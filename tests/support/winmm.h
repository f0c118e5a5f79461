// Helpers of the real-stack capture tests: programs started and stopped by process id, and a
// signal played into the private sound server's sink.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testwinmm {

// Starts a program (looked up in PATH, no shell) with its output thrown away; -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv);
// Waits for the process; stops it by its id when it has not ended in time. Its exit status, or
// -1 when it had to be stopped.
int Wait(pid_t pid, std::chrono::milliseconds timeout);
// True while the process runs; reaps it once it has ended.
bool Running(pid_t pid);
// Runs a program to its end and returns what it wrote; status gets its exit status.
std::string Run(const std::vector<std::string>& argv, int* status = nullptr);

// Plays interleaved signed 16-bit samples into a sink through pacat at full volume. The
// destructor stops the player by its process id if it still runs.
class Player {
  public:
    Player(const std::vector<std::int16_t>& samples, int rate, int channels,
           const std::string& sink = "zembrel_sink");
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool Started() const { return pid_ > 0 || exit_ >= 0; }
    // True while pacat runs.
    bool Playing();
    // Waits until the whole signal has been played.
    bool Finish(std::chrono::milliseconds timeout);

  private:
    std::string file_;
    pid_t pid_ = -1;
    int exit_ = -1;
};

// A sine on the private sound server (module-sine-source: half scale, mono, handed to a record
// stream in large blocks and some seconds ahead), the default source while it exists. The
// destructor unloads it and makes the sink's monitor the default source again.
class SineSource {
  public:
    static constexpr const char* kDescription = "Zembrel-Sine";
    SineSource(int rate, int hz);
    ~SineSource();
    SineSource(const SineSource&) = delete;
    SineSource& operator=(const SineSource&) = delete;
    bool Loaded() const { return module_ >= 0; }

  private:
    int module_ = -1;
};

}  // namespace testwinmm
