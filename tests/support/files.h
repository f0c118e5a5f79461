// Helpers of the settings-file and file-list tests: a scratch folder, whole-file reads and
// writes, and running a step as an unprivileged user (so that permissions hold under root too).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testfiles {

// A new empty folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Sets a file's last-write time to a local date and time.
void SetLocalMTime(const std::string& path, int year, int month, int day, int hour, int minute,
                   int second);

// The value of a key in a section of a settings file, which is in the GBK code page (its Chinese
// section names included), as UTF-8 text; "(missing)" where the key is not there.
std::string IniValue(const std::string& path, const std::string& section, const std::string& key);

// Runs step in a child process; under root the child first becomes user and group 65534, so
// that file permissions apply to it. Returns the step's result (false when the child fails).
bool RunUnprivileged(const std::function<bool()>& step);

}  // namespace testfiles
