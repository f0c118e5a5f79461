// The system calls that need no display: version, special folders, current directory, drive
// types from a mount table, the command names and program start, and the tick count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "tests/support/process_state.h"
#include "tests/support/system_calls.h"

namespace fs = std::filesystem;

namespace {

using testprocess::ScopedEnv;

TEST(Version, AnswersSixOneForARecordOfTheRightSizeOnly) {
    OSVERSIONINFOA info{};
    // The record is zero-initialised, so its size field is 0 and the call must refuse it; the size
    // has to be set before the call.
    EXPECT_FALSE(GetVersionExA(&info));
    info.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    DWORD major = 5;
    {
        // The replacement answer holds only inside this block. The lambda captures major by
        // reference, so assigning to the variable later changes the answer without installing a
        // new replacement.
        testsupport::ScopedSystemCalls version(
            WinSystem, WinSystemCalls{.MajorVersion = [&] { return major; }});
        ASSERT_TRUE(GetVersionExA(&info));
        EXPECT_EQ(info.dwMajorVersion, 5u);
        // A major version of 0 makes the call fail even though the record's size is still right.
        major = 0;
        EXPECT_FALSE(GetVersionExA(&info));
    }
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
}

class MusicFolder : public ::testing::Test {
  protected:
    QTemporaryDir home;
    std::string homePath() const { return home.path().toStdString(); }
    std::string folder(BOOL create, BOOL* ok = nullptr) {
        // The buffer starts with text of its own, so an empty result shows that a failing call
        // wrote an empty string rather than leaving the buffer alone.
        char buffer[MAX_PATH] = "not touched";
        const BOOL result = SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_MYMUSIC, create);
        if (ok) *ok = result;
        return buffer;
    }
};

TEST_F(MusicFolder, IsTheXdgMusicFolderCreatedWhenMissing) {
    ScopedEnv h("HOME", homePath());
    ScopedEnv c("XDG_CONFIG_HOME", homePath() + "/conf");
    fs::create_directories(homePath() + "/conf");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the first lookup reads it.
    std::ofstream(homePath() + "/conf/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_MUSIC_DIR=\"$HOME/Meine Musik\"\n";
    BOOL ok = FALSE;
    // This has to come before the creating call: the folder is configured but does not exist yet,
    // and without the create flag that is a failure.
    EXPECT_EQ(folder(FALSE, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(folder(TRUE, &ok), homePath() + "/Meine Musik");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fs::is_directory(homePath() + "/Meine Musik"));
}

TEST_F(MusicFolder, IsMusicInTheHomeFolderWithoutAnXdgEntry) {
    ScopedEnv h("HOME", homePath());
    ScopedEnv c("XDG_CONFIG_HOME", homePath() + "/none");
    EXPECT_EQ(folder(TRUE), homePath() + "/Music");
    // An entry equal to the home folder switches the kind off, which falls back the same way.
    fs::create_directories(homePath() + "/conf");
    std::ofstream(homePath() + "/conf/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/\"\n";
    ScopedEnv c2("XDG_CONFIG_HOME", homePath() + "/conf");
    EXPECT_EQ(folder(TRUE), homePath() + "/Music");
}

TEST_F(MusicFolder, FailsWithEmptyTextWhenTheFolderCannotBeMade) {
    ScopedEnv h("HOME", homePath() + "/file");
    // HOME now names a regular file, so no folder can be created beneath it.
    std::ofstream(homePath() + "/file") << "a file, not a folder";
    ScopedEnv c("XDG_CONFIG_HOME", homePath() + "/none");
    BOOL ok = TRUE;
    EXPECT_EQ(folder(TRUE, &ok), "");
    EXPECT_FALSE(ok);
}

TEST(CurrentDirectory, FollowsSetCurrentDirectory) {
    QTemporaryDir dir;
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end, before the temporary folder is removed.
    const fs::path before = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().toUtf8().constData()));
    char buffer[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    // The temporary path may lead through a symbolic link while the system reports the resolved
    // one, hence the canonical form. The returned length leaves out the terminating null.
    EXPECT_EQ(std::string(buffer, n), fs::canonical(dir.path().toStdString()).string());
    EXPECT_GT(GetCurrentDirectoryA(2, buffer), 2u);  // the size it needs
    EXPECT_FALSE(SetCurrentDirectoryA((dir.path() + "/missing").toUtf8().constData()));
    fs::current_path(before);
}

TEST(DriveType, FollowsTheFileSystemOfTheFoldersMountPoint) {
    QTemporaryDir dir;
    const std::string root = fs::canonical(dir.path().toStdString()).string();
    // The folders must really exist: a missing path answers DRIVE_NO_ROOT_DIR even though the
    // table's root entry would cover it.
    fs::create_directories(root + "/disc/sub");
    fs::create_directories(root + "/my share/x");
    fs::create_directories(root + "/disc2");
    // In a mount table a space inside a path is written as \040, so the share's entry matches only
    // after decoding. Two entries name disc2, and the later one counts: udf is hidden by tmpfs,
    // which gives DRIVE_FIXED. Matching must also respect whole path components, or disc2 would
    // fall under disc and read as a CD-ROM.
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sr0 " +
        root +
        "/disc iso9660 ro 0 0\n"
        "server:/x " +
        root +
        "/my\\040share nfs4 rw 0 0\n"
        "/dev/sr1 " +
        root +
        "/disc2 udf ro 0 0\n"
        "tmpfs " +
        root + "/disc2 tmpfs rw 0 0\n";
    struct Case {
        std::string path;
        UINT type;
    };
    for (const Case& c : std::vector<Case>{{root, DRIVE_FIXED},
                                           {root + "/disc", DRIVE_CDROM},
                                           {root + "/disc/sub", DRIVE_CDROM},
                                           {root + "/my share/x", DRIVE_REMOTE},
                                           {root + "/disc2", DRIVE_FIXED},  // tmpfs on top
                                           {root + "/missing", DRIVE_NO_ROOT_DIR},
                                           {"", DRIVE_NO_ROOT_DIR}}) {
        EXPECT_EQ(DriveTypeFromMounts(c.path, mounts), c.type) << c.path;
    }
    EXPECT_EQ(GetDriveTypeA(root.c_str()), DRIVE_FIXED);
}

TEST(Commands, WindowsNamesRunTheirLinuxCounterparts) {
    const std::string self = ExecutablePath();
    struct Case {
        const char* line;
        std::vector<std::string> argv;
    };
    for (const Case& c : std::vector<Case>{
             {"Sndvol32.exe -R", {"pavucontrol", "--tab=4"}},
             {"control mmsys.cpl,,1", {"pavucontrol", "--tab=4"}},
             {"control mmsys.cpl,,2", {"pavucontrol", "--tab=4"}},
             {"zembrelapp.exe", {self}},
             {"xdg-open \"a b.txt\"", {"xdg-open", "a b.txt"}},
             {"  ", {}},
         }) {
        // Only the mapping is compared here; no program is started. Quotes keep "a b.txt" together
        // as one argument and are dropped, and a line of blanks gives an empty list.
        EXPECT_EQ(MapWindowsCommand(c.line), c.argv) << c.line;
    }
}

TEST(Commands, StartReportsAboveThirtyOneOrTheWindowsErrorNumber) {
    int argc = 1;
    char name[] = "system_test";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it; they are
    // declared first for that reason.
    QCoreApplication app(argc, argv);
    EXPECT_GT(WinExec("true", SW_SHOWNORMAL), 31u);
    // 2 is the Windows number for a file not found. A bare name, an absolute path and an empty
    // line all report it.
    EXPECT_EQ(WinExec("zembrel-no-such-program --x", SW_SHOWNORMAL), 2u);
    EXPECT_EQ(WinExec("/nonexistent/folder/program", SW_SHOWNORMAL), 2u);
    EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2u);
}

TEST(Ticks, CountMillisecondsForward) {
    const DWORD a = GetTickCount();
    const DWORD b = GetTickCount();
    // For example, a = 0xFFFFFFFE and b = 3 give 5. A count running backwards would give a huge
    // unsigned value and fail.
    EXPECT_LE(b - a, 1000u);  // 32-bit difference, so a wrap in between reads right
}

}  // namespace
