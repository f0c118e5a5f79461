#include "library/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/global.h"
#include "platform/bass/bass.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"

FilesOutlets FilesUi;
FilesSystemCalls FilesSystem;
TGridRect SortSelection;

namespace {

// Section and key names of the settings file. The three Chinese names are stored as their GBK
// bytes: 文件夹, 名称 and 最近文件夹.
const std::string kFolderSection = "\xCE\xC4\xBC\xFE\xBC\xD0";
const std::string kFolderKey = "\xC3\xFB\xB3\xC6";
const std::string kRecentSection = "\xD7\xEE\xBD\xFC\xCE\xC4\xBC\xFE\xBC\xD0";
const std::string kRecord = "Record Settings";
const std::string kSettings = "Settings";
const std::string kColors = "Colors";

std::string& SettingsFileOverride() {
    static std::string path;
    return path;
}

std::int32_t Bool32(bool value) {
    return value ? -1 : 0;
}

// The settings file beside the executable, worked out once, at the first load, and kept as a
// full path: the start-up changes the current directory after the load, and the program file
// may be replaced while it runs.
const std::string& DefaultSettingsFile() {
    static const std::string path = [] {
        std::string exe = ExecutablePath();
        std::string name = exe.empty() ? "zembrelapp.INI" : ChangeFileExt(exe, ".INI");
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(name, ec);
        return ec ? name : full.string();
    }();
    return path;
}

}  // namespace

std::string FullFolderPath(const std::string& folder) {
    if (folder.empty() || !std::filesystem::path(folder).is_relative()) return folder;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder, ec);
    return ec ? folder : full.string();
}

std::string SettingsFileName() {
    if (!SettingsFileOverride().empty()) return SettingsFileOverride();
    return DefaultSettingsFile();
}

void SetSettingsFileName(const std::string& path) {
    SettingsFileOverride() = path;
}

void LoadSettings() {
    Capture.BufferSamples = 4096;
    Settings.SamplesPerSecond = 44100;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    View.SortCode = 1;
    Settings.BitRate = 128;
    Settings.Mode = 0;

    {
        TIniFile ini(SettingsFileName());
        Folders.CurrentFolder =
            ini.ReadString(kFolderSection, kFolderKey, kDefaultRecordingsFolder);

        Settings.Wav = ini.ReadBool(kRecord, "Wav", false);
        Settings.SamplesPerSecond = ini.ReadInteger(kRecord, "SamplesPerSecond", 44100);
        // The 16-bit fields keep the low half of the number read.
        Settings.BitsPerSample =
            static_cast<std::uint16_t>(ini.ReadInteger(kRecord, "BitsPerSample", 16));
        Settings.Channels = static_cast<std::uint16_t>(ini.ReadInteger(kRecord, "Channels", 2));
        Settings.MP3 = ini.ReadBool(kRecord, "MP3", true);
        Settings.BitRate = ini.ReadInteger(kRecord, "BitRate", 128);
        Settings.Mode = ini.ReadInteger(kRecord, "Mode", 0);
        Settings.VBR = Bool32(ini.ReadBool(kRecord, "VBR", false));
        Settings.MinBitRate = ini.ReadInteger(kRecord, "MinBitRate", 32);
        Settings.MaxBitRate = ini.ReadInteger(kRecord, "MaxBitRate", 320);
        Settings.VBRQuality = ini.ReadInteger(kRecord, "VBRQuality", 0);
        Settings.Copyright = Bool32(ini.ReadBool(kRecord, "Copyright", false));
        Settings.Original = Bool32(ini.ReadBool(kRecord, "Original", false));
        Settings.Private = Bool32(ini.ReadBool(kRecord, "Private", false));

        // The list holds full paths: a hand-edited relative entry names a folder of the
        // directory the program started in, not one inside whatever folder is current later.
        for (int n = 0; n < 4; ++n) {
            Folders.RecentFolders[n] = FullFolderPath(
                ini.ReadString(kRecentSection, "Folder" + std::to_string(n + 1), ""));
        }

        View.SortCode = ini.ReadInteger(kSettings, "Sort", 1);
        // A code no sort knows would leave every row of the grid empty: the file's default.
        if (View.SortCode < 1 || View.SortCode > 8) View.SortCode = 1;
        View.ShowFileList = ini.ReadBool(kSettings, "File List", true);
        View.ClippingDetection = ini.ReadBool(kSettings, "Clipping Detection", true);
        View.Envelope = ini.ReadBool(kSettings, "Envelope", true);
        View.FormHeight = ini.ReadInteger(kSettings, "Height", 600);
        View.Image1 = ini.ReadString(kSettings, "Image1", "");
        View.Image2 = ini.ReadString(kSettings, "Image2", "");
        View.Show1 = ini.ReadBool(kSettings, "Show1", false);
        View.Show2 = ini.ReadBool(kSettings, "Show2", false);

        View.LeftColor = static_cast<std::uint32_t>(ini.ReadInteger(kColors, "Left", 16711680));
        View.RightColor = static_cast<std::uint32_t>(ini.ReadInteger(kColors, "Right", 65535));
    }

    // Marks only ever set here: the items start unchecked.
    if (View.ClippingDetection && FilesUi.menuClipDetect) FilesUi.menuClipDetect->SetChecked(true);
    if (View.Envelope) {
        if (FilesUi.menuPeakLines) FilesUi.menuPeakLines->SetChecked(true);
    } else {
        if (FilesUi.menuPeakBars) FilesUi.menuPeakBars->SetChecked(true);
    }
}

void SaveSettings() {
    TIniFile ini(SettingsFileName());
    // A text holding a line break cannot be stored (it would split its line). Its key is left
    // out and the other keys are still written; the error, naming the file, comes after them.
    std::optional<EIniFileException> refused;
    auto writeText = [&](const std::string& section, const std::string& key,
                         const std::string& value) {
        try {
            ini.WriteString(section, key, value);
        } catch (const EIniFileException& error) {
            if (value.find_first_of("\r\n") == std::string::npos) throw;
            if (!refused) refused = error;
        }
    };
    writeText(kFolderSection, kFolderKey, Folders.CurrentFolder);

    ini.WriteBool(kRecord, "Wav", Settings.Wav);
    ini.WriteInteger(kRecord, "SamplesPerSecond", Settings.SamplesPerSecond);
    ini.WriteInteger(kRecord, "BitsPerSample", Settings.BitsPerSample);
    ini.WriteInteger(kRecord, "Channels", Settings.Channels);
    ini.WriteBool(kRecord, "MP3", Settings.MP3);
    ini.WriteInteger(kRecord, "BitRate", Settings.BitRate);
    ini.WriteInteger(kRecord, "Mode", Settings.Mode);
    ini.WriteBool(kRecord, "VBR", Settings.VBR != 0);
    ini.WriteInteger(kRecord, "MinBitRate", Settings.MinBitRate);
    ini.WriteInteger(kRecord, "MaxBitRate", Settings.MaxBitRate);
    ini.WriteInteger(kRecord, "VBRQuality", Settings.VBRQuality);
    ini.WriteBool(kRecord, "Copyright", Settings.Copyright != 0);
    ini.WriteBool(kRecord, "Original", Settings.Original != 0);
    ini.WriteBool(kRecord, "Private", Settings.Private != 0);

    for (int n = 0; n < 4; ++n) {
        writeText(kRecentSection, "Folder" + std::to_string(n + 1), Folders.RecentFolders[n]);
    }

    ini.WriteInteger(kSettings, "Sort", View.SortCode);
    ini.WriteBool(kSettings, "File List", View.ShowFileList);
    ini.WriteBool(kSettings, "Clipping Detection", View.ClippingDetection);
    ini.WriteBool(kSettings, "Envelope", View.Envelope);
    ini.WriteInteger(kColors, "Left", static_cast<std::int32_t>(View.LeftColor));
    ini.WriteInteger(kColors, "Right", static_cast<std::int32_t>(View.RightColor));
    ini.WriteInteger(kSettings, "Height", View.FormHeight);
    writeText(kSettings, "Image1", View.Image1);
    writeText(kSettings, "Image2", View.Image2);
    ini.WriteBool(kSettings, "Show1", View.Show1);
    ini.WriteBool(kSettings, "Show2", View.Show2);
    if (refused) throw *refused;
}

// --- Duration and size texts ---

namespace {

// A size text read as a number; sizes are kept whole, also those beyond 32 bits.
std::int64_t SizeValue(const std::string& text) {
    std::int64_t value = 0;
    std::size_t i = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') break;
        if (value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string ThreeDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

}  // namespace

std::string TimePart(std::uint32_t value) {
    std::string text = std::to_string(value).substr(0, 2);
    return value < 10 ? "0" + text : text;
}

std::string FormatDuration(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    double hours = std::trunc(seconds / 3600);
    double minutes = std::trunc((seconds - 3600 * hours) / 60);
    double rest = std::nearbyint((seconds - 3600 * hours) - 60 * minutes);
    auto part = [](double v) {
        return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF);
    };
    return TimePart(part(hours)) + ":" + TimePart(part(minutes)) + ":" + TimePart(part(rest));
}

namespace {

// The playing time of a file in seconds; nothing when the audio library cannot open it.
std::optional<double> MeasureFile(const std::string& fileName) {
    HSTREAM stream = FilesSystem.StreamCreateFile
                         ? FilesSystem.StreamCreateFile(fileName)
                         : BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
    if (stream == 0) return std::nullopt;
    double seconds = 0;
    // The whole 64-bit length, so that files of more than 4 GB of samples keep their time.
    QWORD length = BASS_ChannelGetLength(stream);
    if (length != kBassNoLength) seconds = BASS_ChannelBytes2Seconds(stream, length);
    BASS_StreamFree(stream);
    return seconds;
}

}  // namespace

std::string GetFileDuration(const std::string& fileName) {
    return FormatDuration(MeasureFile(fileName).value_or(0));
}

std::string FormatFileSize(const std::string& sizeKB) {
    if (sizeKB.empty()) return "";
    std::int64_t n = SizeValue(sizeKB);
    const std::string& sep = FormatSettings.ThousandSeparator;
    std::int64_t m = n / 1000000;
    std::int64_t t = (n % 1000000) / 1000;
    std::int64_t u = n % 1000;
    std::string lead, middle, last;
    if (n < 10) {
        lead = "  ";
        middle = "    ";
        last = "  " + std::to_string(n);
    } else if (n < 100) {
        lead = " ";
        middle = "    ";
        last = " " + std::to_string(n);
    } else if (n < 1000) {
        middle = "    ";
        last = std::to_string(n);
    } else if (n < 10000) {
        middle = "  " + std::to_string(t) + sep;
        last = ThreeDigits(u);
    } else if (n < 100000) {
        middle = " " + std::to_string(t) + sep;
        last = ThreeDigits(u);
    } else if (n < 1000000) {
        middle = std::to_string(t) + sep;
        last = ThreeDigits(u);
    } else {
        lead = Utf8Left(std::to_string(m) + sep, 4);
        middle = ThreeDigits(t) + sep;
        last = ThreeDigits(u);
    }
    return Utf8Left(Utf8Left(lead + middle, 8) + last, 11);
}

// --- Folder scan ---

std::int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980 || year > 2107) return -1;
    std::uint32_t packed = (static_cast<std::uint32_t>(year - 1980) << 25) |
                           (static_cast<std::uint32_t>(month & 0x0F) << 21) |
                           (static_cast<std::uint32_t>(day & 0x1F) << 16) |
                           (static_cast<std::uint32_t>(hour & 0x1F) << 11) |
                           (static_cast<std::uint32_t>(minute & 0x3F) << 5) |
                           static_cast<std::uint32_t>((second / 2) & 0x1F);
    return static_cast<std::int32_t>(packed);
}

std::string FileDateText(int year, int month, int day, int hour, int minute, int second) {
    return Utf8Insert(DateToStr(year, month, day) + "     ", TimeToStr(hour, minute, second), 12);
}

std::uint64_t SizeInKB(std::uint64_t bytes) {
    std::uint64_t kb = bytes / 1024;
    std::uint64_t rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && (kb & 1) != 0)) ++kb;
    return kb;
}

namespace {

bool IsListable(const char* name) {
    std::string_view n(name);
    std::size_t dot = n.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(n.substr(dot));
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext == ".WAV" || ext == ".MP3";
}

// The folder's plain files that may be listed, with their facts: not "." or "..", no dot files
// (hidden), no folders or other kinds of entry.
template <typename Visit>
void ForEachListable(DIR* dir, Visit visit) {
    int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '\0' || name[0] == '.') continue;
        if (!IsListable(name)) continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!visit(name, st)) break;
    }
}

// Listable files below this size are deleted by the scan.
constexpr off_t kSmallestKeptFile = 50;

// A file without write permission is read-only, as the read-only attribute makes a file on
// other systems: the scan keeps it, although the owner of the folder could delete it. The mode
// decides also for root, whom no permission stops.
bool IsReadOnly(int dirFd, const char* name, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0;
}

// Removes a small file unless a recording holds it open: another copy of the program may be
// recording into it (a WAV file is its 44-byte header for its first two seconds, an MP3 file
// empty). The look is held while the file is removed, so a recording that is just creating the
// file finds it gone and makes it again; what is removed is the file looked at, still small.
bool RemoveUnlessRecorded(int dirFd, const char* name) {
    const TFileShareProbe look(dirFd, name);
    struct stat looked {};
    struct stat named {};
    if (!look.Free() || !look.Stat(looked) || looked.st_size >= kSmallestKeptFile) return false;
    if (::fstatat(dirFd, name, &named, 0) != 0 || named.st_dev != looked.st_dev ||
        named.st_ino != looked.st_ino) {
        return false;
    }
    return ::unlinkat(dirFd, name, 0) == 0;
}

// Measuring an MP3 file decodes it to its end, seconds for an hour from a cold disk, and every
// stop and file command rescans the folder: a duration is kept for the run under the version of
// the file it was measured from. A file the library could not open is tried again next time
// (its permissions may have changed, which its modification time does not show).
struct FileVersion {
    dev_t device;
    ino_t inode;
    off_t size;
    std::time_t modifiedSeconds;
    long modifiedNanoseconds;
    auto operator<=>(const FileVersion&) const = default;
};

std::map<FileVersion, std::string>& MeasuredDurations() {
    static std::map<FileVersion, std::string> durations;
    return durations;
}

std::string DurationOf(const std::string& path, const struct stat& st) {
    const FileVersion version{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
                              st.st_mtim.tv_nsec};
    auto known = MeasuredDurations().find(version);
    if (known != MeasuredDurations().end()) return known->second;
    std::optional<double> seconds = MeasureFile(path);
    std::string text = FormatDuration(seconds.value_or(0));
    if (seconds) MeasuredDurations().emplace(version, text);
    return text;
}

struct FileTime {
    std::int32_t age;
    std::string text;
};

// The packed date and time of a file's last write in local time, and its date text. A time
// without a packed form (before 1980, after 2107) gets -1 and the text of its own local time.
FileTime LocalFileTime(std::time_t mtime) {
    std::tm local{};
    if (::localtime_r(&mtime, &local) == nullptr) return {-1, ""};
    int year = local.tm_year + 1900;
    int second = local.tm_sec - local.tm_sec % 2;
    std::int32_t age =
        PackDosDateTime(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, second);
    if (age != -1) {
        // The text comes from the packed value, so its seconds are even.
        auto packed = static_cast<std::uint32_t>(age);
        year = 1980 + static_cast<int>(packed >> 25);
        int month = static_cast<int>((packed >> 21) & 0x0F);
        int day = static_cast<int>((packed >> 16) & 0x1F);
        int hour = static_cast<int>((packed >> 11) & 0x1F);
        int minute = static_cast<int>((packed >> 5) & 0x3F);
        second = static_cast<int>(packed & 0x1F) * 2;
        return {age, FileDateText(year, month, day, hour, minute, second)};
    }
    return {-1, FileDateText(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             second)};
}

}  // namespace

void ScanFolder() {
    FileListState& list = FileList;
    list.FileCount = 0;
    if (TStringGrid* grid = FilesUi.SGridFiles) {
        grid->SetSelection(TGridRect{0, 0, 0, 0});
        grid->SetRowCount(2);
        for (int col = 0; col < 4; ++col) grid->SetCell(col, 1, "");
    }

    // First pass: delete the listable files under 50 bytes, count the others. The file of the
    // running recording is short at its start (a WAV header, an MP3 file's first 0 bytes) and
    // is kept, and so is any file a recording holds open, and a read-only file.
    std::string recording;
    if (Transport.Recording) {
        const std::string& file = Selection.CurrentFile;
        const std::size_t slash = file.rfind('/');
        recording = slash == std::string::npos ? file : file.substr(slash + 1);
    }
    std::int32_t count = 0;
    if (DIR* dir = ::opendir(Folders.CurrentFolder.c_str())) {
        int fd = ::dirfd(dir);
        ForEachListable(dir, [&](const char* name, const struct stat& st) {
            if (st.st_size < kSmallestKeptFile && name != recording && !IsReadOnly(fd, name, st) &&
                RemoveUnlessRecorded(fd, name)) {
                return true;
            }
            ++count;
            return true;
        });
        ::closedir(dir);
    }

    auto size = static_cast<std::size_t>(count) + 1;
    list.FileNames.assign(size, "");
    list.RowFiles.assign(size, "");
    list.FileTitles.assign(size, "");
    list.FileSizesKB.assign(size, "");
    list.FileDurations.assign(size, "");
    list.FileDates.assign(size, "");
    list.FileAges.assign(size, 0);
    list.SortTaken.assign(size, false);

    // Second pass: fill in at most the files counted.
    std::int32_t i = 0;
    if (count > 0) {
        if (DIR* dir = ::opendir(Folders.CurrentFolder.c_str())) {
            std::string folder = Folders.CurrentFolder;
            if (!folder.empty() && folder.back() != '/') folder += '/';
            ForEachListable(dir, [&](const char* name, const struct stat& st) {
                if (i >= count) return false;
                ++i;
                list.FileNames[i] = name;
                list.RowFiles[i] = name;
                list.FileTitles[i] = name;
                list.FileSizesKB[i] =
                    std::to_string(SizeInKB(static_cast<std::uint64_t>(st.st_size)));
                FileTime when = LocalFileTime(st.st_mtime);
                list.FileAges[i] = when.age;
                // The probe opens the file in the folder listed, whatever the current directory.
                list.FileDurations[i] = DurationOf(folder + name, st);
                list.FileDates[i] = std::move(when.text);
                return true;
            });
            ::closedir(dir);
        }
    }

    list.FileCount = i;
    if (i < count) {
        auto kept = static_cast<std::size_t>(i) + 1;
        list.FileNames.resize(kept);
        list.RowFiles.resize(kept);
        list.FileTitles.resize(kept);
        list.FileSizesKB.resize(kept);
        list.FileDurations.resize(kept);
        list.FileDates.resize(kept);
        list.FileAges.resize(kept);
        list.SortTaken.resize(kept);
    }
    if (list.FileCount > 0 && FilesUi.SGridFiles) {
        FilesUi.SGridFiles->SetRowCount(list.FileCount + 1);
    }
}

// --- Sorts ---

namespace {

enum class SortKey { Title, Duration, Size, Age };

// Text keys compare byte by byte as unsigned values with a to z folded to upper case.
std::string FoldedKey(const std::string& text) {
    std::string key = text;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// Fills the grid in the order of one key. Each row r shows entry p; the rows are written in the
// order in which repeated passes for the greatest key not yet taken (the first in scan order
// among equals) would write them: from the top in a descending sort, from the bottom up in an
// ascending one. A stable sort by descending key gives that order of passes at once.
void RunSort(SortKey key, bool descending) {
    FileListState& list = FileList;
    const std::int32_t n = list.FileCount;
    if (list.SortTaken.size() < static_cast<std::size_t>(std::max(n, 0)) + 1) {
        list.SortTaken.resize(static_cast<std::size_t>(std::max(n, 0)) + 1);
    }
    for (std::int32_t i = 1; i <= n; ++i) list.SortTaken[i] = false;
    if (n <= 0) return;
    if (list.RowFiles.size() < static_cast<std::size_t>(n) + 1) list.RowFiles.resize(n + 1);

    std::vector<std::int32_t> passes(n);
    std::iota(passes.begin(), passes.end(), 1);
    if (key == SortKey::Title || key == SortKey::Duration) {
        const std::vector<std::string>& texts =
            key == SortKey::Title ? list.FileTitles : list.FileDurations;
        std::vector<std::string> keys(n + 1);
        for (std::int32_t i = 1; i <= n; ++i) keys[i] = FoldedKey(texts[i]);
        std::stable_sort(passes.begin(), passes.end(),
                         [&](std::int32_t a, std::int32_t b) { return keys[a] > keys[b]; });
    } else {
        std::vector<std::int64_t> keys(n + 1);
        for (std::int32_t i = 1; i <= n; ++i) {
            keys[i] = key == SortKey::Size ? SizeValue(list.FileSizesKB[i]) : list.FileAges[i];
        }
        std::stable_sort(passes.begin(), passes.end(),
                         [&](std::int32_t a, std::int32_t b) { return keys[a] > keys[b]; });
    }

    TStringGrid* grid = FilesUi.SGridFiles;
    for (std::int32_t k = 1; k <= n; ++k) {
        std::int32_t p = passes[k - 1];
        list.SortTaken[p] = true;
        std::int32_t r = descending ? k : n + 1 - k;
        list.RowFiles[r] = list.FileNames[p];
        if (grid) {
            grid->SetCell(0, r, "        " + list.FileTitles[p]);
            grid->SetCell(1, r, "      " + list.FileDurations[p]);
            grid->SetCell(2, r, "      " + FormatFileSize(list.FileSizesKB[p]));
            grid->SetCell(3, r, "      " + list.FileDates[p]);
        }
        if (Selection.CurrentFile == list.RowFiles[r]) {
            SortSelection = TGridRect{0, r, 3, r};
            if (grid) grid->SetSelection(SortSelection);
        }
    }
}

}  // namespace

void SortByNameAsc() {
    RunSort(SortKey::Title, false);
}
void SortByNameDesc() {
    RunSort(SortKey::Title, true);
}
void SortByDurationAsc() {
    RunSort(SortKey::Duration, false);
}
void SortByDurationDesc() {
    RunSort(SortKey::Duration, true);
}
void SortBySizeAsc() {
    RunSort(SortKey::Size, false);
}
void SortBySizeDesc() {
    RunSort(SortKey::Size, true);
}
void SortByDateAsc() {
    RunSort(SortKey::Age, false);
}
void SortByDateDesc() {
    RunSort(SortKey::Age, true);
}

void SortFileList() {
    switch (View.SortCode) {
        case 1:
            SortByNameAsc();
            break;
        case 2:
            SortByNameDesc();
            break;
        case 3:
            SortByDurationAsc();
            break;
        case 4:
            SortByDurationDesc();
            break;
        case 5:
            SortBySizeAsc();
            break;
        case 6:
            SortBySizeDesc();
            break;
        case 7:
            SortByDateAsc();
            break;
        case 8:
            SortByDateDesc();
            break;
        default:
            break;
    }
}

// --- Recent folders ---

void UpdateRecentFolders() {
    auto& entries = Folders.RecentFolders;
    const std::string current = Folders.CurrentFolder;
    const std::string previous = Folders.PreviousFolder;

    for (int i = 0; i < 4; ++i) {
        if (entries[i] == current) entries[i].clear();
    }
    for (int i = 0; i < 4; ++i) {
        if (entries[i] == previous) entries[i].clear();
    }
    // One pass that closes gaps; two gaps can leave one behind.
    for (int i = 0; i < 3; ++i) {
        if (entries[i].empty() && !entries[i + 1].empty()) {
            entries[i] = std::move(entries[i + 1]);
            entries[i + 1].clear();
        }
    }
    if (previous != current && !previous.empty()) {
        entries[3] = entries[2];
        entries[2] = entries[1];
        entries[1] = entries[0];
        entries[0] = previous;
    }

    TMenuItem* items[4] = {FilesUi.menuFolder1, FilesUi.menuFolder2, FilesUi.menuFolder3,
                           FilesUi.menuFolder4};
    for (int n = 1; n <= 4; ++n) {
        if (items[n - 1] == nullptr) continue;
        const std::string& entry = entries[n - 1];
        items[n - 1]->SetCaption(entry.empty() ? "" : std::to_string(n) + ". " + entry);
    }
}

void ReleaseFilesState() {
    std::vector<std::int32_t>().swap(FileList.FileAges);
    std::vector<bool>().swap(FileList.SortTaken);
    MeasuredDurations().clear();
}
