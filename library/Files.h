// The recordings library and the settings store: the settings file, the folder scan with its
// duration and size texts, the eight orders of the file grid, and the recent folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/bass/bass.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"

// The main window's components these routines write; the window assigns them when it creates
// them. A null outlet is skipped.
struct FilesOutlets {
    TStringGrid* SGridFiles = nullptr;
    TMenuItem* menuClipDetect = nullptr;
    TMenuItem* menuPeakLines = nullptr;
    TMenuItem* menuPeakBars = nullptr;
    TMenuItem* menuFolder1 = nullptr;
    TMenuItem* menuFolder2 = nullptr;
    TMenuItem* menuFolder3 = nullptr;
    TMenuItem* menuFolder4 = nullptr;
};
extern FilesOutlets FilesUi;

// The system calls the file list makes; tests put their own in. An empty entry stands for the
// audio library's own: BASS_StreamCreateFile of a whole file by name, to measure it.
struct FilesSystemCalls {
    std::function<HSTREAM(const std::string& path)> StreamCreateFile{};
};
extern FilesSystemCalls FilesSystem;

// The recordings folder of a settings file that stores none.
inline constexpr const char* kDefaultRecordingsFolder = "C:\\";

// A folder as a full path: a relative one is taken from the current directory, as it stands at
// the call; an empty text stays empty.
std::string FullFolderPath(const std::string& folder);

// The grid rows that the last sort selected: columns 0 to 3 of the row of CurrentFile.
extern TGridRect SortSelection;

// The settings file: zembrelapp.INI beside the executable as a full path, worked out at the first
// call (the first load) and kept for the run, unless a path has been set.
std::string SettingsFileName();
// Sets the path of the settings file; an empty path goes back to the one beside the executable.
void SetSettingsFileName(const std::string& path);

// Reads all settings (defaults where the file has none), presets the capture buffer size and
// sets the View menu's check marks. A relative recent folder is made a full path against the
// current directory of the read (the recordings folder is settled by the start-up).
void LoadSettings();
// Writes all thirty keys; raises EIniFileException, naming the file, when a key cannot be
// written (the keys after it are then not written). A text holding a line break cannot be
// stored: its key alone is left out, and the error is raised after the other keys are written.
void SaveSettings();

// The playing time of a file as hh:mm:ss, seconds rounded (so they can read 60); "00:00:00" when
// the audio library cannot open it.
std::string GetFileDuration(const std::string& fileName);
// The same text for a length in seconds.
std::string FormatDuration(double seconds);
// A part of a time text (hours, minutes, seconds): its decimal text cut to two characters, with
// a "0" in front below 10. The recording clock's text is made of the same parts.
std::string TimePart(std::uint32_t value);
// A size in KB (decimal digits) with thousands separators, padded on the left; "" for "".
std::string FormatFileSize(const std::string& sizeKB);

// The packed MS-DOS date and time of a local time (date in the high half, seconds in steps of
// two); -1 outside 1980 to 2107.
std::int32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);
// The date text of a file: its short date, five blanks, and its long time behind the twelfth
// character (or at the end of a shorter text).
std::string FileDateText(int year, int month, int day, int hour, int minute, int second);
// A size in bytes as KB, rounded to nearest with ties to even.
std::uint64_t SizeInKB(std::uint64_t bytes);

// Lists the WAV and MP3 files of CurrentFolder into the file list (deleting those under 50
// bytes) and resets the grid to its header and one empty row, or FileCount + 1 rows. A file's
// duration is measured once for the run: a later scan takes it again while the file's device,
// inode, size and modification time are those it was measured at.
void ScanFolder();

// The eight orders of the grid: each writes rows 1 to FileCount and selects CurrentFile's row.
void SortByNameAsc();
void SortByNameDesc();
void SortByDurationAsc();
void SortByDurationDesc();
void SortBySizeAsc();
void SortBySizeDesc();
void SortByDateAsc();
void SortByDateDesc();
// Runs the order that SortCode names; nothing for a code outside 1 to 8.
void SortFileList();

// Takes PreviousFolder to the front of the recent folders, keeps CurrentFolder out of them and
// writes the captions of menuFolder1 to menuFolder4.
void UpdateRecentFolders();

// Releases the arrays this module owns (packed dates, sort marks, measured durations), at exit.
void ReleaseFilesState();
