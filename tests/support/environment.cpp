#include "tests/support/environment.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace testenv {

namespace {
bool IsSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}
}  // namespace

bool HaveSoundServer() {
    return IsSet("ZEMBREL_SOUND_SERVER");
}

namespace {
// Runs pactl with the arguments and waits for it, by its process id.
void Pactl(std::initializer_list<const char*> args) {
    std::vector<char*> argv{const_cast<char*>("pactl")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp("pactl", argv.data());
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}
}  // namespace

void ResetSoundServer() {
    Pactl({"set-default-sink", "zembrel_sink"});
    Pactl({"set-default-source", "zembrel_sink.monitor"});
    Pactl({"set-sink-mute", "zembrel_sink", "0"});
    Pactl({"set-sink-volume", "zembrel_sink", "100%"});
    Pactl({"set-source-mute", "zembrel_sink.monitor", "0"});
    Pactl({"set-source-volume", "zembrel_sink.monitor", "100%"});
}
bool HaveDisplay() {
    return IsSet("DISPLAY");
}
bool InCi() {
    return IsSet("CI");
}

}  // namespace testenv
