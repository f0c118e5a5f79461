#include <fcntl.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/bass.h"
#include "tests/support/files.h"
#include "tests/support/recording_child.h"
#include "tests/support/system_calls.h"

using testfiles::Exists;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// A PCM WAV file of the given frames of a quiet tone; dataSize, when given, is what its header
// says of them.
void WriteWav(const std::string& path, std::uint32_t rate, std::uint16_t channels,
              std::uint16_t bits, std::uint32_t frames, std::int64_t dataSize = -1) {
    std::vector<std::uint8_t> pcm;
    for (std::uint32_t f = 0; f < frames; ++f) {
        double v = std::sin(2 * M_PI * 440.0 * f / rate) * 0.25;
        for (std::uint16_t c = 0; c < channels; ++c) {
            if (bits == 8) {
                pcm.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(v * 127)));
            } else {
                const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767));
                pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
                pcm.push_back(static_cast<std::uint8_t>(s >> 8));
            }
        }
    }
    WriteFile(path, testbass::WavFile(rate, channels, bits, pcm, dataSize));
}

// A constant-bit-rate MP3 file without an information frame, made with LAME.
void WriteMp3(const std::string& path, double seconds) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    // Without the tag frame nothing in the file states its length, so a reader has to derive it
    // from the audio frames or the bit rate.
    lame_set_bWriteVbrTag(lame, 0);
    // The setters above must come before this call, which works out the encoder's configuration
    // from them. An ASSERT returns from the enclosing function, so this helper has to be void.
    ASSERT_GE(lame_init_params(lame), 0);
    const int frames = static_cast<int>(seconds * 44100);
    std::vector<short> left(frames), right(frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = right[i] = static_cast<short>(std::sin(2 * M_PI * 440.0 * i / 44100) * 8000);
    }
    // LAME's worst case for the output: 1.25 bytes per sample plus 7200. One second needs 44100 *
    // 5 / 4 + 7200 = 62325 bytes.
    std::vector<unsigned char> mp3(frames * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(),
                               static_cast<int>(mp3.size()));
    ASSERT_GE(n, 0);
    // The encoder holds samples back until it has a full frame, so the end of the tone comes out
    // only here. It goes behind the first n bytes, and the limit shrinks by the same n.
    int m = lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    ASSERT_GE(m, 0);
    lame_close(lame);
    WriteFile(path, std::string(reinterpret_cast<char*>(mp3.data()), n + m));
}

// Filler for tests that need a name and a size but no audio.
void WriteBytes(const std::string& path, std::size_t size) {
    WriteFile(path, std::string(size, 'x'));
}

class FolderScan : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        ReleaseFilesState();  // no duration measured by an earlier test
        FilesUi = FilesOutlets{};
        FilesUi.SGridFiles = &grid;
        grid.SetFixedCols(0);
        Folders.CurrentFolder = dir.path();
        FormatSettings.ShortDateFormat = "%Y-%m-%d";
        FormatSettings.LongTimeFormat = "%H:%M:%S";
        FormatSettings.ThousandSeparator = ",";
        // Leave the grid as a previous scan and sort would have.
        grid.SetRowCount(6);
        grid.Cells[0][1] = "old";
        grid.SetSelection(TGridRect{0, 3, 3, 3});
    }
    void TearDown() override {
        FilesUi = FilesOutlets{};
        FormatSettings = saved;
    }
    std::set<std::string> Listed() const {
        return std::set<std::string>(FileList.FileNames.begin() + 1, FileList.FileNames.end());
    }
    // The index of a listed file.
    int IndexOf(const std::string& name) const {
        auto it = std::find(FileList.FileNames.begin() + 1, FileList.FileNames.end(), name);
        return it == FileList.FileNames.end() ? -1
                                              : static_cast<int>(it - FileList.FileNames.begin());
    }
    void ExpectArraysOf(std::size_t size) const {
        EXPECT_EQ(FileList.FileNames.size(), size);
        EXPECT_EQ(FileList.RowFiles.size(), size);
        EXPECT_EQ(FileList.FileTitles.size(), size);
        EXPECT_EQ(FileList.FileSizesKB.size(), size);
        EXPECT_EQ(FileList.FileDurations.size(), size);
        EXPECT_EQ(FileList.FileDates.size(), size);
        EXPECT_EQ(FileList.FileAges.size(), size);
        EXPECT_EQ(FileList.SortTaken.size(), size);
    }

    TempDir dir;
    TStringGrid grid{4, 2};
    // Copied while the fixture is constructed, which happens before SetUp runs, so it holds the
    // settings as they were before SetUp changes them.
    TFormatSettings saved = FormatSettings;
};

// Covers both sides of the 50-byte limit: the 49-byte file and the bare 44-byte header are
// deleted, the 50-byte file stays. notes.txt is smaller still but survives, because its extension
// is not one the scan handles, and c.Wav.txt shows that just the last extension counts.
TEST_F(FolderScan, ListsWavAndMp3DeletesTinyOnesAndLeavesTheRest) {
    WriteWav(dir / "a.wav", 8000, 1, 16, 5120);  // 10 KB and a little
    WriteMp3(dir / "b.MP3", 1.0);
    WriteBytes(dir / "c.Wav.txt", 100);
    WriteBytes(dir / "notes.txt", 10);
    WriteWav(dir / "empty.wav", 44100, 2, 16, 0);  // the 44-byte header alone
    WriteBytes(dir / "tiny.mp3", 49);
    WriteBytes(dir / "fifty.mp3", 50);

    ScanFolder();

    EXPECT_EQ(FileList.FileCount, 3);
    EXPECT_EQ(Listed(), (std::set<std::string>{"a.wav", "b.MP3", "fifty.mp3"}));
    ExpectArraysOf(4);
    EXPECT_FALSE(Exists(dir / "empty.wav"));
    EXPECT_FALSE(Exists(dir / "tiny.mp3"));
    EXPECT_TRUE(Exists(dir / "c.Wav.txt"));
    EXPECT_TRUE(Exists(dir / "notes.txt"));
    // Until a sort runs, row order is scan order, so the row files and titles repeat the names
    // index by index.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(FileList.RowFiles[i], FileList.FileNames[i]);
        EXPECT_EQ(FileList.FileTitles[i], FileList.FileNames[i]);
    }
    // 5120 frames of 2 bytes plus the header make 10284 bytes, or 10.04 KB.
    EXPECT_EQ(FileList.FileSizesKB[IndexOf("a.wav")], "10");

    // The grid: header row and one row per file, selection on the first header cell, the
    // first file row emptied for the sort that follows.
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 0, 0, 0}));
    EXPECT_EQ(std::string(grid.Cells[0][1]), "");
}

TEST_F(FolderScan, ExtensionsMatchInAnyCaseAndHiddenFilesAreLeftAlone) {
    // Needs a file system that tells case apart: three of these names differ in nothing else.
    for (const char* name : {"x.wav", "x.WAV", "x.Wav", "y.mP3"}) WriteBytes(dir / name, 100);
    // At 10 bytes these are below the deletion limit, so a name wrongly taken for audio would cost
    // the file. Finding it still there afterwards proves that it was passed over.
    for (const char* name : {"xwav", "x.", "x.wave", "x.wav.bak", ".h.wav", ".tiny.wav"}) {
        WriteBytes(dir / name, 10);
    }
    // A directory is not listed even if its name matches, while a link to a regular file is
    // followed and listed under its own name.
    ASSERT_EQ(::mkdir((dir / "folder.wav").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir / "x.wav").c_str(), (dir / "link.wav").c_str()), 0);

    ScanFolder();

    EXPECT_EQ(Listed(), (std::set<std::string>{"x.wav", "x.WAV", "x.Wav", "y.mP3", "link.wav"}));
    for (const char* name : {"xwav", "x.", "x.wave", "x.wav.bak", ".h.wav", ".tiny.wav"}) {
        EXPECT_TRUE(Exists(dir / name)) << name;
    }
}

TEST_F(FolderScan, SizesInKBRoundTiesToEvenAndTrueSizesOfLargeFiles) {
    // Sizes are divided by 1024 and exact halves go to the even neighbour: 512 is 0.5 and gives 0,
    // 1536 is 1.5 and gives 2, 2560 is 2.5 and gives 2. The last two sizes do not fit a signed
    // 32-bit byte count, and the largest exceeds 32 bits even in KB.
    const struct {
        const char* name;
        std::uint64_t bytes;
        const char* kb;
    } cases[] = {{"a511.wav", 511, "0"},
                 {"a512.wav", 512, "0"},
                 {"a1535.wav", 1535, "1"},
                 {"a1536.wav", 1536, "2"},
                 {"a2560.wav", 2560, "2"},
                 {"big.wav", 3ull << 30, "3145728"},
                 {"huge.mp3", 5ull << 40, "5368709120"}};
    for (const auto& c : cases) {
        std::string path = dir / c.name;
        // truncate needs an existing file, so an empty one is made first and then extended.
        WriteFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.bytes)), 0);  // sparse
    }
    ScanFolder();
    ASSERT_EQ(FileList.FileCount, 7);
    for (const auto& c : cases) {
        int i = IndexOf(c.name);
        ASSERT_GT(i, 0) << c.name;
        EXPECT_EQ(FileList.FileSizesKB[i], c.kb) << c.name;
        EXPECT_EQ(FileList.FileDurations[i], "00:00:00") << c.name;  // no audio in them
    }
    // FileSizesKB keeps bare digits; the separators come in when the text is formatted for
    // display.
    EXPECT_EQ(FormatFileSize(FileList.FileSizesKB[IndexOf("big.wav")]), "3,145,728");
}

TEST_F(FolderScan, DatesComeFromThePackedLocalTime) {
    WriteBytes(dir / "t.wav", 100);
    // The packed form stores seconds in steps of two, so 7 seconds come back as 6 in both the age
    // and the text.
    testfiles::SetLocalMTime(dir / "t.wav", 2024, 3, 7, 9, 5, 7);
    WriteBytes(dir / "late.wav", 100);
    testfiles::SetLocalMTime(dir / "late.wav", 2044, 6, 1, 12, 0, 0);
    WriteBytes(dir / "old.wav", 100);
    testfiles::SetLocalMTime(dir / "old.wav", 1975, 5, 4, 3, 2, 1);

    ScanFolder();

    int t = IndexOf("t.wav");
    EXPECT_EQ(FileList.FileAges[t], PackDosDateTime(2024, 3, 7, 9, 5, 6));
    EXPECT_EQ(FileList.FileDates[t], "2024-03-07  09:05:06   ");
    int late = IndexOf("late.wav");
    // The packed year counts from 1980 in the top seven bits. 2044 is 64, which sets the highest
    // bit and makes the signed value negative, yet the text must still show the right date.
    EXPECT_LT(FileList.FileAges[late], 0);
    EXPECT_EQ(FileList.FileDates[late], "2044-06-01  12:00:00   ");
    // No packed form before 1980: age -1, and the text of the file's own time.
    int old = IndexOf("old.wav");
    EXPECT_EQ(FileList.FileAges[old], -1);
    // The seconds are cut to an even number here too: 1 becomes 0.
    EXPECT_EQ(FileList.FileDates[old], "1975-05-04  03:02:00   ");
}

TEST_F(FolderScan, MissingOrEmptyFolderGivesNoFilesAndTheHeaderWithOneEmptyRow) {
    // One folder does not exist, the other exists but is empty. The grid is dirtied again on each
    // pass, since the first scan has already cleared it.
    for (const std::string& folder : {dir / "missing", dir.path()}) {
        Folders.CurrentFolder = folder;
        grid.SetRowCount(6);
        grid.Cells[2][1] = "old";
        ScanFolder();
        EXPECT_EQ(FileList.FileCount, 0) << folder;
        ExpectArraysOf(1);
        EXPECT_EQ(grid.RowCount(), 2);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(std::string(grid.Cells[c][1]), "");
    }
}

TEST_F(FolderScan, TinyFileThatCannotBeDeletedIsListedWithSizeZero) {
    std::string folder = dir / "ro";
    // Deleting a file takes write permission on its folder, so the folder starts writable for the
    // two files and is made read-only afterwards.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteBytes(folder + "/stuck.wav", 20);
    WriteBytes(folder + "/ok.wav", 2048);
    ::chmod(folder.c_str(), 0555);
    Folders.CurrentFolder = folder;
    // Root is not held back by permission bits, so the scan has to run unprivileged for the delete
    // to fail. The folder gives its two files in no fixed order, hence both positions are
    // accepted.
    EXPECT_TRUE(testfiles::RunUnprivileged([] {
        ScanFolder();
        return FileList.FileCount == 2 && FileList.FileSizesKB[1] != "" &&
               ((FileList.FileNames[1] == "stuck.wav" && FileList.FileSizesKB[1] == "0") ||
                (FileList.FileNames[2] == "stuck.wav" && FileList.FileSizesKB[2] == "0"));
    }));
    EXPECT_TRUE(Exists(folder + "/stuck.wav"));
}

// A file without write permission is read-only: it stays, listed with the size "0", although
// the owner of a writable folder could delete it (root too).
TEST_F(FolderScan, ReadOnlyTinyFileInAWritableFolderStays) {
    const struct {
        const char* name;
        mode_t mode;
        bool kept;
    } cases[] = {
        {"readonly.wav", 0444, true},  {"owneronly.WAV", 0400, true},  {"nobody.mp3", 0000, true},
        {"writable.wav", 0644, false}, {"writeonly.mp3", 0200, false},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, 20);
        ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0) << c.name;
    }
    Folders.CurrentFolder = dir.path();
    ScanFolder();
    std::set<std::string> listed;
    for (std::int32_t i = 1; i <= FileList.FileCount; ++i) {
        listed.insert(FileList.FileNames[i]);
        EXPECT_EQ(FileList.FileSizesKB[i], "0") << FileList.FileNames[i];
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Exists(dir / c.name), c.kept) << c.name;
        EXPECT_EQ(listed.count(c.name) == 1, c.kept) << c.name;
    }
}

TEST_F(FolderScan, ScanDoesNotDependOnTheCurrentDirectory) {
    WriteWav(dir / "a.wav", 8000, 1, 16, 8000);
    // The same name exists in the scanned folder and in the working directory. Deleting by bare
    // name would remove the wrong one, which the two checks below would show.
    WriteBytes(dir / "tiny.wav", 10);
    TempDir elsewhere;
    WriteBytes(elsewhere / "tiny.wav", 10);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    ScanFolder();
    // Goes back before the checks, so that an early return cannot leave the process inside a
    // folder that is about to be removed.
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_FALSE(Exists(dir / "tiny.wav"));
    EXPECT_TRUE(Exists(elsewhere / "tiny.wav"));
    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileDurations[1], "00:00:01");
}

TEST_F(FolderScan, ThenTheSortFillsTheRows) {
    WriteBytes(dir / "b.wav", 4096);
    WriteBytes(dir / "a.wav", 2048);
    // Code 1 sorts by name ascending, so a.wav takes row 1 in whatever order the scan met the
    // files.
    View.SortCode = 1;
    ScanFolder();
    SortFileList();
    EXPECT_EQ(FileList.RowFiles[1], "a.wav");
    EXPECT_EQ(FileList.RowFiles[2], "b.wav");
    EXPECT_EQ(std::string(grid.Cells[0][1]), "        a.wav");
    EXPECT_EQ(std::string(grid.Cells[2][2]), "              4");
}

// --- Durations through the audio library ---

TEST_F(FolderScan, DurationsOfWavAndMp3Files) {
    // 59.5 seconds round to the even 60 and give 00:00:60 rather than 00:01:00, because the
    // minutes are split off before the seconds are rounded. 61 seconds do carry into the minutes.
    const struct {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels, bits;
        double seconds;
        const char* text;
    } wavs[] = {{"m8.wav", 11025, 1, 8, 1.0, "00:00:01"},
                {"s16.wav", 44100, 2, 16, 2.5, "00:00:02"},  // 2.5 rounds to the even 2
                {"s16b.wav", 48000, 2, 16, 3.5, "00:00:04"},
                {"m16.wav", 22050, 1, 16, 59.5, "00:00:60"},
                {"long.wav", 8000, 1, 8, 61.0, "00:01:01"}};
    for (const auto& w : wavs) {
        WriteWav(dir / w.name, w.rate, w.channels, w.bits,
                 static_cast<std::uint32_t>(w.seconds * w.rate));
        EXPECT_EQ(GetFileDuration(dir / w.name), w.text) << w.name;
    }
    // MP3 holds whole frames of 1152 samples, so the file runs slightly over three seconds and
    // still rounds to 3.
    WriteMp3(dir / "three.mp3", 3.0);
    EXPECT_EQ(GetFileDuration(dir / "three.mp3"), "00:00:03");
    WriteBytes(dir / "noise.mp3", 4000);
    EXPECT_EQ(GetFileDuration(dir / "noise.wav"), "00:00:00");  // missing
    WriteBytes(dir / "noise.wav", 4000);
    EXPECT_EQ(GetFileDuration(dir / "noise.wav"), "00:00:00");  // no audio file

    ScanFolder();
    EXPECT_EQ(FileList.FileDurations[IndexOf("s16.wav")], "00:00:02");
    EXPECT_EQ(FileList.FileDurations[IndexOf("three.mp3")], "00:00:03");
    EXPECT_EQ(FileList.FileDurations[IndexOf("noise.wav")], "00:00:00");
}

// A recording cut off before its first size update (the header says 0 data bytes while the
// samples follow) is listed with the length of its samples, as the conversion reads it.
TEST_F(FolderScan, AnUnfinishedRecordingIsAsLongAsItsSamples) {
    WriteWav(dir / "record001.wav", 44100, 2, 16, 3 * 44100, 0);
    WriteWav(dir / "record002.wav", 11025, 1, 8, 7 * 11025, 0);
    ScanFolder();
    EXPECT_EQ(FileList.FileDurations[IndexOf("record001.wav")], "00:00:03");
    EXPECT_EQ(FileList.FileDurations[IndexOf("record002.wav")], "00:00:07");
}

// Sets a file's modification time to the nanosecond.
void SetMTime(const std::string& path, std::time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A rescan opens in the audio library only the files that are new or whose inode, size or
// modification time (to the nanosecond) changed; the others keep the text measured before.
TEST_F(FolderScan, RescanMeasuresOnlyNewAndChangedFiles) {
    std::map<std::string, int> opens;
    testsupport::ScopedSystemCalls guard(
        FilesSystem, FilesSystemCalls{.StreamCreateFile = [&](const std::string& path) {
            ++opens[path.substr(path.rfind('/') + 1)];
            return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        }});
    const std::time_t t = 1700000000;
    // 16000 frames of 16-bit mono: 2 s at 8000 Hz, or 1 s at 16000 Hz in a file of the same size.
    for (const char* name : {"same.wav", "contents.wav", "touched.wav", "grown.wav", "old.wav"}) {
        WriteWav(dir / name, 8000, 1, 16, 16000);
        SetMTime(dir / name, t, 100);
    }
    WriteMp3(dir / "same.mp3", 2.0);
    WriteBytes(dir / "noise.wav", 4000);  // no audio file: measured at every scan

    ScanFolder();
    ASSERT_EQ(FileList.FileCount, 7);
    for (const auto& [name, count] : opens) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(opens.size(), 7u);
    opens.clear();

    // New contents of the same size whose time differs in its nanoseconds alone.
    WriteWav(dir / "contents.wav", 16000, 1, 16, 16000);
    SetMTime(dir / "contents.wav", t, 200);
    // The same contents, a new time.
    SetMTime(dir / "touched.wav", t + 1, 100);
    // More frames under the old time.
    WriteWav(dir / "grown.wav", 8000, 1, 16, 40000);
    SetMTime(dir / "grown.wav", t, 100);
    // The same file under a new name keeps its length.
    ASSERT_EQ(std::rename((dir / "old.wav").c_str(), (dir / "renamed.wav").c_str()), 0);
    WriteWav(dir / "new.wav", 8000, 1, 16, 24000);

    ScanFolder();
    ASSERT_EQ(FileList.FileCount, 8);
    const struct {
        const char* name;
        int opens;
        const char* duration;
    } cases[] = {{"same.wav", 0, "00:00:02"},     {"same.mp3", 0, "00:00:02"},
                 {"contents.wav", 1, "00:00:01"}, {"touched.wav", 1, "00:00:02"},
                 {"grown.wav", 1, "00:00:05"},    {"renamed.wav", 0, "00:00:02"},
                 {"new.wav", 1, "00:00:03"},      {"noise.wav", 1, "00:00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(opens[c.name], c.opens);
        ASSERT_GT(IndexOf(c.name), 0);
        EXPECT_EQ(FileList.FileDurations[IndexOf(c.name)], c.duration);
    }

    // A third scan after nothing changed opens only the file that could not be measured.
    opens.clear();
    ScanFolder();
    EXPECT_EQ(opens, (std::map<std::string, int>{{"noise.wav", 1}}));
}

// A recording's file is under 50 bytes at its start: a scan while it runs keeps and lists it,
// and deletes other small files as ever.
TEST_F(FolderScan, KeepsTheFileOfTheRunningRecording) {
    // All three sizes are below the deletion limit, so the recording flag alone decides whether
    // the file is kept.
    struct Case {
        const char* name;
        std::size_t size;
        bool recording;
        bool kept;
    } cases[] = {{"record001.wav", 44, true, true},
                 {"record002.mp3", 0, true, true},
                 {"record003.wav", 44, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / c.name, c.size);
        WriteBytes(dir / "tiny.wav", 10);
        // The file to spare is named by its full path here, and the name counts only while
        // Transport.Recording is set: record003.wav is the current file too, but is deleted.
        Selection.CurrentFile = dir / c.name;
        Transport.Recording = c.recording;
        ScanFolder();
        EXPECT_EQ(Exists(dir / c.name), c.kept);
        EXPECT_EQ(IndexOf(c.name) > 0, c.kept);
        EXPECT_FALSE(Exists(dir / "tiny.wav"));
        // Empties the folder for the next case. In the last case the scan has already deleted the
        // file and this call merely fails.
        std::remove((dir / c.name).c_str());
    }
    Transport.Recording = false;
}

// Another copy of the program started on the same folder while a recording is at its start,
// or a recording of this copy whose name CurrentFile no longer holds: its file is held open
// and the scan keeps it, and sweeps it only once the recording has let go of it.
TEST_F(FolderScan, KeepsASmallFileThatARecordingHoldsOpen) {
    enum class Holder { OtherCopyWav, OtherCopyMp3, ThisCopy };
    struct Case {
        Holder holder;
        const char* name;
    } cases[] = {{Holder::OtherCopyWav, "record001.wav"},
                 {Holder::OtherCopyMp3, "record002.mp3"},
                 {Holder::ThisCopy, "record003.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        {
            std::optional<testsupport::OtherRecording> other;
            std::optional<TFileStream> own;
            if (c.holder == Holder::ThisCopy) {
                own.emplace(path, fmCreateNew | fmShareExclusive);
                own->WriteBuffer(std::string(44, 'h').data(), 44);
                Transport.Recording = true;
                Selection.CurrentFile = "renamed.wav";
            } else {
                other.emplace(path);
                ASSERT_TRUE(other->Started());
            }
            WriteBytes(dir / "tiny.wav", 10);
            ScanFolder();
            EXPECT_TRUE(Exists(path));
            EXPECT_GT(IndexOf(c.name), 0);
            EXPECT_FALSE(Exists(dir / "tiny.wav"));
            Transport.Recording = false;
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        ScanFolder();
        EXPECT_EQ(Exists(path), st.st_size >= 50) << st.st_size;
        std::remove(path.c_str());
    }
}

TEST_F(FolderScan, LeavesAPlayingFileAlone) {
    // Playback runs on a virtual device and moves on by calls to Advance, so positions can be
    // compared exactly.
    bass_virtual::Use();
    ASSERT_NE(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    WriteWav(dir / "play.wav", 44100, 2, 16, 44100 * 3);
    WriteWav(dir / "other.wav", 8000, 1, 16, 8000);
    HSTREAM stream = BASS_StreamCreateFile(0, (dir / "play.wav").c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    Playback.PlayStream = stream;
    Transport.Playing = true;
    ASSERT_NE(BASS_ChannelPlay(stream, 0), 0);
    bass_virtual::Advance(200);
    const QWORD position = BASS_ChannelGetPosition(stream);

    ScanFolder();

    EXPECT_EQ(FileList.FileCount, 2);
    EXPECT_EQ(FileList.FileDurations[IndexOf("play.wav")], "00:00:03");
    EXPECT_EQ(Playback.PlayStream, stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    // An unchanged position shows that the scan neither moved nor restarted the stream while it
    // opened the same file for its duration. The later Advance shows that the stream can still go
    // on.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), position);
    // Length is counted in bytes: 44100 frames * 3 seconds * 4 bytes per 16-bit stereo frame =
    // 529200.
    EXPECT_EQ(BASS_ChannelGetLength(stream), 44100u * 3 * 4);
    bass_virtual::Advance(200);
    EXPECT_GT(BASS_ChannelGetPosition(stream), position);
    // Taken down from the inside out: channel, stream, device, and only then the switch away from
    // the virtual device.
    EXPECT_NE(BASS_ChannelStop(stream), 0);
    EXPECT_NE(BASS_StreamFree(stream), 0);
    BASS_Free();
    bass_virtual::UseSoundServer();
}

}  // namespace
