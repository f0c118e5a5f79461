// Version, folders, drives, program start and the tick count.
#include "platform/win/Windows.h"

#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/vcl/SysUtils.h"

namespace fs = std::filesystem;

// Replaceable hooks for the calls below. An empty MajorVersion or StartProgram means the built-in
// behaviour, so each use tests the member first.
WinSystemCalls WinSystem;

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// The XDG user folder of a kind ("MUSIC", "DOCUMENTS") as the user's user-dirs.dirs names it,
// or empty.
std::string XdgUserDir(const std::string& kind) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    const std::string config = configHome && *configHome ? configHome : HomeFolder() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_" + kind + "_DIR=";
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        // The key must be the first thing on the line after blanks, which also passes over lines
        // commented out with #. The first line that matches decides the result.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Only a leading $HOME is expanded, 5 characters long: with HOME=/home/u, "$HOME/Musik"
        // becomes /home/u/Musik.
        if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // A folder equal to the home folder means the kind is switched off.
        const auto same = [](const std::string& a, const std::string& b) {
            return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
        };
        // An empty or relative value is refused too. The caller then falls back to its default
        // name under the home folder.
        if (value.empty() || value.front() != '/' || same(value, HomeFolder())) return "";
        return value;
    }
    return "";
}

// Splits a command line into words; double quotes group words with blanks.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            // The quote itself is dropped but starts a word, so "" yields an empty word: play "My
            // Song.wav" "" gives three words, the last one empty. A quote left open runs to the
            // end of the line, and there is no escape character.
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string DecodeMountPath(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            // The mounts table writes blanks and other special characters as a backslash and three
            // octal digits: \040 is 32, a blank, so /media/My\040Disk becomes /media/My Disk. The
            // bounds test above makes sure that three characters follow the backslash.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    // The caller must fill in the structure's size before the call; any other size fails and
    // leaves the structure untouched.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
    // Without a hook the version is 6, reported as 6.1; a hook that gives 10 is reported as 10.0,
    // and one that gives 0 makes the call fail.
    const DWORD major = WinSystem.MajorVersion ? WinSystem.MajorVersion() : 6;
    if (major == 0) return FALSE;
    info->dwMajorVersion = major;
    info->dwMinorVersion = major == 6 ? 1 : 0;
    info->dwBuildNumber = 0;
    info->dwPlatformId = 2;  // the NT family
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR buffer, int csidl, BOOL create) {
    if (buffer == nullptr) return FALSE;
    // Emptied first, so that a failure after this point leaves an empty text and not old contents.
    buffer[0] = '\0';
    const std::string home = HomeFolder();
    if (home.empty()) return FALSE;
    std::string folder;
    switch (csidl) {
        case CSIDL_MYMUSIC:
            folder = XdgUserDir("MUSIC");
            if (folder.empty()) folder = home + "/Music";
            break;
        case CSIDL_PERSONAL:
            folder = XdgUserDir("DOCUMENTS");
            if (folder.empty()) folder = home + "/Documents";
            break;
        default:
            return FALSE;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A missing folder is an error unless the caller asked for it to be made, and then its
        // missing parents are made as well.
        if (!create) return FALSE;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return FALSE;
    }
    // The size of the buffer is not passed in, so callers must provide MAX_PATH bytes. The longest
    // path accepted is MAX_PATH - 1, which leaves room for the terminator.
    if (folder.size() >= MAX_PATH) return FALSE;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    // The working directory belongs to the whole process, so relative paths in every thread are
    // affected.
    return path != nullptr && ::chdir(path) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    if (ec) return 0;
    // Two meanings share the return value. For /tmp a size of 5 or more copies the text and
    // returns 4, without the terminator; a size of 4 copies nothing and returns 5, the size
    // needed. A result below the given size therefore means success.
    if (buffer == nullptr || size < cwd.size() + 1) return static_cast<DWORD>(cwd.size() + 1);
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return static_cast<DWORD>(cwd.size());
}

UINT DriveTypeFromMounts(const std::string& path, const std::string& mounts) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return DRIVE_NO_ROOT_DIR;
    // Symbolic links are resolved first, because the table lists real mount points: a link in the
    // home folder to a network share has to count as the share.
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const std::string t = target.string();
    std::string bestType;
    std::size_t bestLength = 0;
    std::istringstream in(mounts);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // Only the first three fields matter; a line with fewer is skipped.
        if (!(fields >> device >> mountPoint >> type)) continue;
        mountPoint = DecodeMountPath(mountPoint);
        const bool contains =
            t == mountPoint || mountPoint == "/" ||
            (t.size() > mountPoint.size() && t.compare(0, mountPoint.size(), mountPoint) == 0 &&
             t[mountPoint.size()] == '/');
        // The last of equally long mount points is the one on top.
        if (contains && mountPoint.size() >= bestLength) {
            // The longest mount point holding the path wins. With / and /mnt/nas mounted,
            // /mnt/nas/music matches both, and length 8 beats 1. /mnt/nas2 matches only /, since
            // the character after the prefix must be a slash.
            bestLength = mountPoint.size();
            bestType = type;
        }
    }
    if (bestType == "iso9660" || bestType == "udf") return DRIVE_CDROM;
    if (bestType == "nfs" || bestType == "nfs4" || bestType == "cifs" || bestType == "smbfs" ||
        bestType == "smb3" || bestType == "sshfs" || bestType == "fuse.sshfs") {
        return DRIVE_REMOTE;
    }
    // Local file systems end here, and so does a path for which no mount was found.
    return DRIVE_FIXED;
}

UINT GetDriveTypeA(LPCSTR rootPath) {
    if (rootPath == nullptr) return DRIVE_NO_ROOT_DIR;
    std::ifstream in("/proc/self/mounts");
    std::stringstream mounts;
    // The whole table is read as a stream, since files under /proc report no useful size. If it
    // cannot be read the text is empty, and an existing path counts as fixed.
    mounts << in.rdbuf();
    return DriveTypeFromMounts(rootPath, mounts.str());
}

std::vector<std::string> MapWindowsCommand(const std::string& commandLine) {
    std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty()) return words;
    // Only this copy is lowered for the comparisons; words[0] keeps its case, because file names
    // here depend on it.
    const std::string program = Lower(words[0]);
    // The recording mixer and every page of the sound control panel: the PulseAudio mixer on
    // its page of input devices.
    if (program == "sndvol32.exe" || program == "sndvol32" || program == "sndvol.exe" ||
        program == "sndvol") {
        return {"pavucontrol", "--tab=4"};
    }
    // A prefix test, because the page may follow the name: "control mmsys.cpl,,1" matches as well.
    // The original arguments are dropped.
    if ((program == "control" || program == "control.exe") && words.size() >= 2 &&
        Lower(words[1]).rfind("mmsys.cpl", 0) == 0) {
        return {"pavucontrol", "--tab=4"};
    }
    if (program == "zembrelapp.exe" || program == "zembrelapp") {
        const std::string self = ExecutablePath();
        // Only the program word changes and the arguments stay. If the path cannot be found, the
        // name is left for the normal search.
        if (!self.empty()) words[0] = self;
    }
    return words;
}

UINT WinExec(LPCSTR commandLine, UINT) {
    if (commandLine == nullptr) return 0;
    const std::vector<std::string> words = MapWindowsCommand(commandLine);
    // The hook receives the mapped words, even an empty list, and its result goes back unchanged.
    if (WinSystem.StartProgram) return WinSystem.StartProgram(words);
    if (words.empty()) return 2;  // ERROR_FILE_NOT_FOUND
    QString program = QString::fromStdString(words[0]);
    // A bare name is searched for in PATH; one with a slash is used as it stands and only checked
    // for execute permission.
    if (!program.contains('/')) {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return 2;
    } else if (::access(words[0].c_str(), X_OK) != 0) {
        return errno == ENOENT ? 2 : 5;  // ERROR_ACCESS_DENIED
    }
    QStringList arguments;
    // Each word is passed as its own argument and no shell is involved, so blanks inside a quoted
    // word stay in it.
    for (std::size_t i = 1; i < words.size(); ++i) arguments << QString::fromStdString(words[i]);
    // By the Windows convention a result above 31 means success, hence 33. The started program is
    // detached and outlives this one.
    return QProcess::startDetached(program, arguments) ? 33 : 0;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR file, LPCSTR parameters, LPCSTR, int) {
    if (file == nullptr || *file == '\0') return reinterpret_cast<HINSTANCE>(2);
    if (WinSystem.StartProgram) {
        std::vector<std::string> words{"xdg-open", file};
        // Unlike in WinExec, the parameters are not split: they go along as a single argument.
        if (parameters != nullptr && *parameters != '\0') words.emplace_back(parameters);
        const UINT started = WinSystem.StartProgram(words);
        // Results above 31 become 42 like a normal start, while smaller ones pass through as error
        // codes.
        return reinterpret_cast<HINSTANCE>(started > 31 ? 42 : started);
    }
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) return reinterpret_cast<HINSTANCE>(31);  // no association
    QStringList arguments{QString::fromUtf8(file)};
    if (parameters != nullptr && *parameters != '\0') arguments << QString::fromUtf8(parameters);
    return reinterpret_cast<HINSTANCE>(QProcess::startDetached(opener, arguments) ? 42 : 0);
}

DWORD GetTickCount() {
    // The steady clock does not jump when the system time is set. Only the low 32 bits are kept,
    // so the count wraps after about 49.7 days; unsigned subtraction still gives the right
    // interval across the wrap, as 0x10 - 0xFFFFFFF0 = 32.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() &
                              0xFFFFFFFFu);
}
