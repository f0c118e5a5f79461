/*
 * Checks how LoadSettings and SaveSettings carry the shared Capture, Folders, Settings and View
 * state to and from an INI file, and how the name of that file is found. The fixture redirects the
 * file name into a temporary folder and connects three menu items, whose check marks LoadSettings
 * sets. Tests write INI text, load it and inspect the globals, or change the globals, save, and
 * compare the file's text or read it back through TIniFile. The last two tests use no fixture and
 * look at the file name itself, one of them by running a separate program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/files.h"

using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// Spelt as byte escapes so that the names in the file are compared byte for byte, independent of
// the encoding of this source.
const std::string kFolderSection = "\xCE\xC4\xBC\xFE\xBC\xD0";
const std::string kFolderKey = "\xC3\xFB\xB3\xC6";
const std::string kRecentSection = "\xD7\xEE\xBD\xFC\xCE\xC4\xBC\xFE\xBC\xD0";

// Holds the file path and the menu items that the globals refer to during a test.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        FilesUi = FilesOutlets{};
        FilesUi.menuClipDetect = &clipDetect;
        FilesUi.menuPeakLines = &peakLines;
        FilesUi.menuPeakBars = &peakBars;
        file = dir / "zembrelapp.INI";
        // From here on loading and saving use the temporary file, so a test does not touch the
        // settings beside the test program.
        SetSettingsFileName(file);
    }
    void TearDown() override {
        SetSettingsFileName("");
        // The menu items are members of the fixture, so the global pointers to them are dropped
        // before they are destroyed.
        FilesUi = FilesOutlets{};
    }
    // A file holding only the given lines of the given section.
    void Write(const std::string& section, const std::string& lines) {
        // Replaces the whole file, so keys that are not in the given lines fall back to their
        // defaults on the next load.
        WriteFile(file, "[" + section + "]\n" + lines);
    }

    TempDir dir;
    std::string file;
    TMenuItem clipDetect, peakLines, peakBars;
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndTheirCheckMarks) {
    // A value that is not the default, so the 4096 below must come from LoadSettings and not from
    // the reset.
    Capture.BufferSamples = 1;
    LoadSettings();
    // Loading alone must not create the file.
    EXPECT_FALSE(Exists(file));

    EXPECT_EQ(Capture.BufferSamples, 4096);
    EXPECT_EQ(Folders.CurrentFolder, "C:\\");
    EXPECT_FALSE(Settings.Wav);
    EXPECT_TRUE(Settings.MP3);
    EXPECT_EQ(Settings.SamplesPerSecond, 44100);
    EXPECT_EQ(Settings.BitsPerSample, 16);
    EXPECT_EQ(Settings.Channels, 2);
    EXPECT_EQ(Settings.BitRate, 128);
    EXPECT_EQ(Settings.Mode, 0);
    EXPECT_EQ(Settings.VBR, 0);
    EXPECT_EQ(Settings.MinBitRate, 32);
    EXPECT_EQ(Settings.MaxBitRate, 320);
    EXPECT_EQ(Settings.VBRQuality, 0);
    EXPECT_EQ(Settings.Copyright, 0);
    EXPECT_EQ(Settings.Original, 0);
    EXPECT_EQ(Settings.Private, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Folders.RecentFolders[i], "");
    EXPECT_EQ(View.SortCode, 1);
    EXPECT_TRUE(View.ShowFileList);
    EXPECT_TRUE(View.ClippingDetection);
    EXPECT_TRUE(View.Envelope);
    EXPECT_EQ(View.FormHeight, 600);
    EXPECT_EQ(View.Image1, "");
    EXPECT_EQ(View.Image2, "");
    EXPECT_FALSE(View.Show1);
    EXPECT_FALSE(View.Show2);
    EXPECT_EQ(View.LeftColor, 0xFF0000u);
    EXPECT_EQ(View.RightColor, 0x00FFFFu);

    // Both View flags default to true, so clip detection and the lines item are marked; the bars
    // item stands for an envelope setting of false.
    EXPECT_TRUE(clipDetect.Checked());
    EXPECT_TRUE(peakLines.Checked());
    EXPECT_FALSE(peakBars.Checked());
}

// Loading adds marks but takes none away. With Envelope=0 it marks the bars item and leaves the
// older mark on the lines item, so both end up checked.
TEST_F(SettingsFile, CheckMarksFollowTheTwoSettingsAndAreNeverRemoved) {
    Write("Settings", "Clipping Detection=0\nEnvelope=0\n");
    peakLines.SetChecked(true);  // a mark set before is left alone
    LoadSettings();
    EXPECT_FALSE(clipDetect.Checked());
    EXPECT_TRUE(peakBars.Checked());
    EXPECT_TRUE(peakLines.Checked());
}

TEST_F(SettingsFile, RunsWithoutTheMenuItems) {
    // Sets the three item pointers back to null; the load has to skip the marks and still fill in
    // the settings.
    FilesUi = FilesOutlets{};
    LoadSettings();
    EXPECT_EQ(View.SortCode, 1);
}

// Both hexadecimal prefixes, $ and 0x, are accepted on reading. The notation is not kept: a save
// turns either one into decimal 255.
TEST_F(SettingsFile, HexColoursReadAsNumbersAndAreSavedInDecimal) {
    WriteFile(file, "[Colors]\nLeft=$FF\nRight=0xFF\n");
    LoadSettings();
    EXPECT_EQ(View.LeftColor, 255u);
    EXPECT_EQ(View.RightColor, 255u);
    SaveSettings();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Colors", "Left", ""), "255");
    EXPECT_EQ(ini.ReadString("Colors", "Right", ""), "255");
}

// These fields are 16 bits wide and drop the upper half of what was read: 65536 is 0x10000 and
// leaves 0, 65544 is 0x10008 and leaves 8.
TEST_F(SettingsFile, SixteenBitFieldsKeepTheLowHalf) {
    Write("Record Settings", "Channels=65536\nBitsPerSample=65544\n");
    LoadSettings();
    EXPECT_EQ(Settings.Channels, 0);
    EXPECT_EQ(Settings.BitsPerSample, 8);
}

// For these integer flags a nonzero number loads as -1, so 2 becomes -1 as well. Saving turns -1
// into 1, and loading that 1 gives -1 again, so the value survives a round trip although the text
// changes. Wav and MP3 are plain booleans and have no such detour.
TEST_F(SettingsFile, ThirtyTwoBitBooleansReadAsMinusOneAndWriteAsOne) {
    Write("Record Settings", "VBR=-1\nCopyright=2\nOriginal=yes\nPrivate=0\nMP3=yes\nWav=7\n");
    LoadSettings();
    EXPECT_EQ(Settings.VBR, -1);
    EXPECT_EQ(Settings.Copyright, -1);
    EXPECT_EQ(Settings.Original, 0);  // a word reads as the default
    EXPECT_EQ(Settings.Private, 0);
    EXPECT_TRUE(Settings.MP3);  // default true
    EXPECT_TRUE(Settings.Wav);
    SaveSettings();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Record Settings", "VBR", ""), "1");
    EXPECT_EQ(ini.ReadString("Record Settings", "Copyright", ""), "1");
    EXPECT_EQ(ini.ReadString("Record Settings", "Original", ""), "0");
    EXPECT_EQ(ini.ReadString("Record Settings", "Wav", ""), "1");
    LoadSettings();
    EXPECT_EQ(Settings.VBR, -1);
}

// Loading does not clamp or correct: a negative sample rate, an unlisted mode, or both formats on
// or off at once reach Settings unchanged.
TEST_F(SettingsFile, ValuesTheDialogDoesNotOfferAreUsedAsRead) {
    struct {
        const char* lines;
        bool wav, mp3;
        int rate, mode;
    } cases[] = {{"Wav=1\nMP3=1\nSamplesPerSecond=32000\nMode=2\n", true, true, 32000, 2},
                 {"Wav=0\nMP3=0\nSamplesPerSecond=-5\nMode=9\n", false, false, -5, 9}};
    for (const auto& c : cases) {
        Write("Record Settings", c.lines);
        LoadSettings();
        EXPECT_EQ(Settings.Wav, c.wav) << c.lines;
        EXPECT_EQ(Settings.MP3, c.mp3) << c.lines;
        EXPECT_EQ(Settings.SamplesPerSecond, c.rate) << c.lines;
        EXPECT_EQ(Settings.Mode, c.mode) << c.lines;
    }
}

// Fixes the complete text of a fresh file: 1 folder key, 14 recording keys, 4 recent folders, 9
// view keys and 2 colours make the thirty. Recent folders have ten slots in memory, but just the
// first four are written, with slot 0 as Folder1.
TEST_F(SettingsFile, SaveWritesThirtyKeysInTheirSectionsAndOrder) {
    LoadSettings();
    Folders.CurrentFolder = "/home/u/录音";
    Folders.RecentFolders[0] = "/a";
    Folders.RecentFolders[2] = "/c";
    Settings.VBR = -1;
    // Colours are written as signed 32-bit decimals, so all bits set becomes -1, and reading -1
    // gives the same bits back.
    View.LeftColor = 0xFFFFFFFFu;
    // The leading space makes the writer put the text in quotes; unquoted, the space would be lost
    // on reading.
    View.Image1 = " spaced.gif";
    SaveSettings();
    const std::string expected = "[" + kFolderSection + "]\n" + kFolderKey +
                                 "=/home/u/录音\n"
                                 "[Record Settings]\n"
                                 "Wav=0\n"
                                 "SamplesPerSecond=44100\n"
                                 "BitsPerSample=16\n"
                                 "Channels=2\n"
                                 "MP3=1\n"
                                 "BitRate=128\n"
                                 "Mode=0\n"
                                 "VBR=1\n"
                                 "MinBitRate=32\n"
                                 "MaxBitRate=320\n"
                                 "VBRQuality=0\n"
                                 "Copyright=0\n"
                                 "Original=0\n"
                                 "Private=0\n"
                                 "[" +
                                 kRecentSection +
                                 "]\n"
                                 "Folder1=/a\n"
                                 "Folder2=\n"
                                 "Folder3=/c\n"
                                 "Folder4=\n"
                                 "[Settings]\n"
                                 "Sort=1\n"
                                 "File List=1\n"
                                 "Clipping Detection=1\n"
                                 "Envelope=1\n"
                                 "Height=600\n"
                                 "Image1=\" spaced.gif\"\n"
                                 "Image2=\n"
                                 "Show1=0\n"
                                 "Show2=0\n"
                                 "[Colors]\n"
                                 "Left=-1\n"
                                 "Right=65535\n";
    EXPECT_EQ(ReadFile(file), expected);

    // Saving again gives the same bytes, and everything reads back.
    SaveSettings();
    EXPECT_EQ(ReadFile(file), expected);
    // Clears the globals, so the values checked below can only come from the file.
    ResetSharedState();
    LoadSettings();
    EXPECT_EQ(Folders.CurrentFolder, "/home/u/录音");
    EXPECT_EQ(Folders.RecentFolders[2], "/c");
    EXPECT_EQ(View.Image1, " spaced.gif");
    EXPECT_EQ(View.LeftColor, 0xFFFFFFFFu);
    EXPECT_EQ(Settings.VBR, -1);
}

TEST_F(SettingsFile, OtherKeysAndSectionsAreKeptAndKeysKeepTheirPlaces) {
    // Section and key names differ in case from the ones the program writes, and foreign keys and
    // a comment are mixed in. Names must match in any case and keep their spelling and place.
    const std::string before =
        "; written by hand\n"
        "[Extra]\n"
        "Thing=1\n"
        "\n"
        "[settings]\n"
        "Envelope=0\n"
        "Mine=x\n"
        "SORT=4\n"
        "\n"
        "[Colors]\n"
        "Left=$FF\n";
    WriteFile(file, before);
    LoadSettings();
    EXPECT_EQ(View.SortCode, 4);
    SaveSettings();
    const std::string after = ReadFile(file);
    // Keys that were absent go to the end of their section, ahead of the blank line that closes
    // it, and absent sections follow at the end of the file. The comparison stops at the first
    // such section, since the test above already fixes the text of the others.
    const std::string head =
        "; written by hand\n"
        "[Extra]\n"
        "Thing=1\n"
        "\n"
        "[settings]\n"
        "Envelope=0\n"
        "Mine=x\n"
        "SORT=4\n"
        "File List=1\n"
        "Clipping Detection=1\n"
        "Height=600\n"
        "Image1=\n"
        "Image2=\n"
        "Show1=0\n"
        "Show2=0\n"
        "\n"
        "[Colors]\n"
        "Left=255\n"
        "Right=65535\n"
        "[" +
        kFolderSection + "]\n";
    EXPECT_EQ(after.substr(0, head.size()), head);
    // A second save finds each key in place, so it must change nothing.
    SaveSettings();
    EXPECT_EQ(ReadFile(file), after);
}

TEST_F(SettingsFile, LongTextsAreCutAt2047Bytes) {
    Write("Settings", "Image1=" + std::string(3000, 'p') + "\n");
    LoadSettings();
    // The text is shortened without an error; 953 of the 3000 bytes are dropped.
    EXPECT_EQ(View.Image1, std::string(2047, 'p'));
}

TEST_F(SettingsFile, ReadOnlyFolderGivesTheErrorNamingTheFile) {
    std::string folder = dir / "ro";
    // The folder is created without write permission, so the settings file cannot be made in it.
    // Loading from there still works and supplies the values to save.
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    std::string target = folder + "/zembrelapp.INI";
    SetSettingsFileName(target);
    LoadSettings();
    // Permission bits do not stop root, so the save runs unprivileged. The lambda yields true only
    // if the exception arrives and its text contains the full path; a save without an error yields
    // false.
    EXPECT_TRUE(testfiles::RunUnprivileged([&] {
        try {
            SaveSettings();
        } catch (const EIniFileException& e) {
            return std::string(e.what()).find(target) != std::string::npos;
        }
        return false;
    }));
    EXPECT_FALSE(Exists(target));
}

// A text with a line break is refused (it would inject lines), and it alone: every other key is
// written, and then the error naming the file is raised.
TEST_F(SettingsFile, TextsWithALineBreakAreRefusedAndInjectNothingWhileTheRestIsSaved) {
    // Ties a global text to the section and key under which it is saved, so one loop can spoil
    // each text in turn.
    struct Case {
        const char* what;
        std::string* text;
        std::string section, key;
    } cases[] = {{"folder", &Folders.CurrentFolder, kFolderSection, kFolderKey},
                 {"recent folder", &Folders.RecentFolders[2], kRecentSection, "Folder3"},
                 {"picture", &View.Image1, "Settings", "Image1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the file, LoadSettings sets the defaults again, which also replaces the spoilt
        // text left by the previous case.
        std::remove(file.c_str());
        LoadSettings();
        // 7 differs from both the default 1 and the 5 in the injected line, so reading back 7
        // proves that the real value was written and the injected one was not.
        View.SortCode = 7;
        View.Show2 = true;
        View.RightColor = 0x123456;
        *c.text = "/tmp/x\n[Settings]\nSort=5";
        try {
            SaveSettings();
            // Reached only if the save raises nothing, which would leave the user unaware of the
            // refused text.
            ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
        }
        TIniFile ini(file);
        // The refused key must be absent altogether, not present with an empty or shortened text.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<absent>"), "<absent>");
        EXPECT_EQ(ini.ReadString("Settings", "Sort", ""), "7");
        EXPECT_EQ(ini.ReadString("Settings", "Show2", ""), "1");
        EXPECT_EQ(ini.ReadString("Colors", "Right", ""), std::to_string(0x123456));
        EXPECT_EQ(ini.ReadString("Record Settings", "Private", ""), "0");
        // Had the text been written up to its line break, a line ending in x would be in the file.
        EXPECT_EQ(ReadFile(file).find("x\n"), std::string::npos);
    }
}

TEST(SettingsFileName, LiesBesideTheExecutableWithTheExtensionIni) {
    SetSettingsFileName("");
    std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    // An existing extension is replaced and a lacking one is added. A dot in a folder name does
    // not count, as the /opt/z.d case shows.
    EXPECT_EQ(SettingsFileName(), ChangeFileExt(exe, ".INI"));
    EXPECT_EQ(ChangeFileExt("/opt/z/zembrelapp", ".INI"), "/opt/z/zembrelapp.INI");
    EXPECT_EQ(ChangeFileExt("/opt/z/zembrelapp.exe", ".INI"), "/opt/z/zembrelapp.INI");
    EXPECT_EQ(ChangeFileExt("/opt/z.d/zembrelapp", ".INI"), "/opt/z.d/zembrelapp.INI");
}

// The program's file is replaced or moved aside while the program runs: the settings are
// written where they were read from, beside the program as it was started.
TEST(SettingsFileName, StaysWhereItWasWhenTheProgramFileIsReplaced) {
    struct Case {
        const char* how;
        const char* programAfter;  // what ExecutablePath gives after the change, behind the folder
    } cases[] = {{"replace", "/zembrelapp"}, {"move", "/zembrelapp-previous"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const std::string program = dir / "zembrelapp";
        // Works on a copy, because the program is replaced or moved while it runs and the built
        // one has to stay as it is.
        std::filesystem::copy_file(PROGRAM_PATH_PROBE, program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The program gets its own path and the kind of change as arguments. The single quotes
        // keep the shell from splitting the path.
        const std::string command = "'" + program + "' '" + program + "' " + c.how;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        // pclose waits for the program to end and gives its exit status; whatever it printed is
        // shown if that is not 0.
        ASSERT_EQ(::pclose(pipe), 0) << out;
        // Three lines are expected: the settings name, the program's path after the change, and
        // the settings name again. In the move case the middle line follows the program to its new
        // name, while the settings name does not.
        EXPECT_EQ(out, dir.path() + "/zembrelapp.INI\n" + dir.path() + c.programAfter + "\n" +
                           dir.path() + "/zembrelapp.INI\n");
    }
}

}  // namespace
