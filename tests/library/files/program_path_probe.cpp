// Run by the settings tests as a copy of itself: prints the settings file's path, then changes
// its own program file (argv[1]) while it runs, as an update does, and prints the program's path
// and the settings file's path again. "replace" renames a new file over it; "move" moves it
// aside under the name argv[1] + "-previous".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/Files.h"
#include "platform/vcl/SysUtils.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::printf("%s\n", SettingsFileName().c_str());
    const std::string self = argv[1];
    const std::string how = argv[2];
    std::error_code ec;
    if (how == "replace") {
        std::ofstream(self + ".new") << "a newer program";
        std::filesystem::rename(self + ".new", self, ec);
    } else {
        std::filesystem::rename(self, self + "-previous", ec);
    }
    if (ec) return 3;
    std::printf("%s\n%s\n", ExecutablePath().c_str(), SettingsFileName().c_str());
    return 0;
}
