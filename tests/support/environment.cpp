#include "tests/support/environment.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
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
    // execvp takes pointers to non-const char though it does not change the text, and it needs the
    // null pointer at the end.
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

namespace {
// The rate the test sink runs at, from the server's short list ("" when it is not listed).
std::string SinkRate() {
    std::string listed;
    if (FILE* out = ::popen("pactl list sinks short 2>/dev/null", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out) != nullptr) {
            const std::string text = line;
            if (text.find("\tzembrel_sink\t") == std::string::npos) continue;
            const std::size_t hz = text.find("Hz");
            const std::size_t start = text.rfind(' ', hz);
            if (hz != std::string::npos && start != std::string::npos) {
                listed = text.substr(start + 1, hz - start - 1);
            }
        }
        ::pclose(out);
    }
    return listed;
}
}  // namespace

void ResetSoundServer() {
    // A stream at a rate of the other family (48000 Hz) makes the idle sink take that rate, and
    // it keeps it; a moment of silence at 44100 Hz gives it back its own, so that what the tests
    // capture is never converted on the way.
    if (const std::string rate = SinkRate(); !rate.empty() && rate != "44100") {
        std::system("head -c 4000 /dev/zero | pacat -d zembrel_sink --rate=44100 --channels=2 "
                    "--format=s16le >/dev/null 2>&1");
    }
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
