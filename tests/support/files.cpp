/*
 * Gives tests a scratch folder and the means to fill, date and inspect the files in it. A TempDir
 * owns its folder for as long as the object lives, and the other functions take plain paths,
 * usually built with its operator/. IniValue reads through ReadFile, so an absent settings file
 * looks like an empty one and yields "(missing)". RunUnprivileged runs its step in a forked copy
 * of the process, so only the step's verdict comes back, not its changes to memory.
 */
#include "files.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testfiles {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zembrel-files-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
    ::chmod(path_.c_str(), 0755);  // reachable by the unprivileged child
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the iterator advances, since only the next increment opens this folder to
        // descend into it.
        if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that can't be opened gives an empty string; Exists tells the two cases apart.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void SetLocalMTime(const std::string& path, int year, int month, int day, int hour, int minute,
                   int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    struct timeval times[2] = {{t, 0}, {t, 0}};
    if (::utimes(path.c_str(), times) != 0) throw std::runtime_error("cannot date " + path);
}

bool RunUnprivileged(const std::function<bool()>& step) {
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The group goes first: once the user id is dropped, the process no longer has the right
        // to change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        bool ok = false;
        try {
            // An exception must not leave this block, or the child would carry on running the
            // parent's tests.
            ok = step();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string IniValue(const std::string& path, const std::string& section, const std::string& key) {
    std::string gbk = ReadFile(path);
    // Two GBK bytes become at most three in UTF-8 and ASCII stays at one, so double the size is
    // enough: 20 bytes of Chinese need up to 30 of the 41 here.
    std::string text(gbk.size() * 2 + 1, '\0');
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    char* in = gbk.data();
    std::size_t inLeft = gbk.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    const std::size_t done = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not GBK: " + path);
    text.resize(text.size() - outLeft);

    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Drops both brackets: "[abc]" has 5 characters, and the 3 after the first are kept.
            current = line.substr(1, line.size() - 2);
        } else if (current == section && line.rfind(key + "=", 0) == 0) {
            // The first match wins. The key must start the line with "=" right behind it, and the
            // rest is returned untrimmed.
            return line.substr(key.size() + 1);
        }
    }
    return "(missing)";
}

}  // namespace testfiles
