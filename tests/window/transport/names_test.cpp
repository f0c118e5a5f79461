// Recording file names: the counter's digits, both extensions tested, names that are taken in
// other ways, a folder without a free name; and the refusals before a name is chosen.
#include <unistd.h>

#include "platform/win/Windows.h"
#include "tests/window/transport/fixture.h"

namespace transport_test {
namespace {

// Checks how a start finds a free file name and what makes it refuse. A test arranges the folder
// or replaces a TransportSystem call, then asks NextRecordFileName for a name alone or
// StartRecording for the whole start. The chosen name is read from Selection, a refusal from the
// return value, the message list and the Recording flag. The fixture leaves WAV as the format and
// monitoring open, so a refused start can be checked for leaving both the device and the folder as
// they were.
class Names : public TransportFixture {};

// Three digits is a minimum width: 1 is padded to 001, while 1000 and 100000 keep all their
// digits.
TEST_F(Names, CounterHasAtLeastThreeDigits) {
    const struct {
        std::int32_t n;
        const char* ext;
        const char* title;
    } cases[] = {
        {1, ".wav", "record001.wav"},     {12, ".mp3", "record012.mp3"},
        {123, ".wav", "record123.wav"},   {999, ".wav", "record999.wav"},
        {1000, ".mp3", "record1000.mp3"}, {100000, ".wav", "record100000.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordFileTitle(c.n, c.ext), c.title);
}

TEST_F(Names, EmptyFolderGivesCounterOneInTheRecordingFormat) {
    // Both rounds get counter 1: the search goes by what stands in the folder, not by a count kept
    // between calls.
    for (Format f : {Format::Wav, Format::Mp3}) {
        UseFormat(f);
        ASSERT_TRUE(NextRecordFileName());
        const std::string title = f == Format::Wav ? "record001.wav" : "record001.mp3";
        EXPECT_EQ(Selection.CurrentFileTitle, title);
        EXPECT_EQ(Selection.CurrentFile, Path(title));
    }
    EXPECT_TRUE(FilesInFolder().empty());  // choosing a name creates nothing
}

// A counter is free only when neither extension is in use, so a WAV and an MP3 recording never
// share a number.
TEST_F(Names, AWavOfACounterTakesItForMp3Too) {
    testfiles::WriteFile(Path("record001.wav"), "x");
    UseFormat(Format::Mp3);
    ASSERT_TRUE(NextRecordFileName());
    EXPECT_EQ(Selection.CurrentFileTitle, "record002.mp3");

    testfiles::WriteFile(Path("record002.mp3"), "x");
    // Counter 1 is now held by a WAV file and counter 2 by an MP3 file, so the WAV search lands on
    // 3 although record002.wav itself does not exist.
    UseFormat(Format::Wav);
    ASSERT_TRUE(NextRecordFileName());
    EXPECT_EQ(Selection.CurrentFileTitle, "record003.wav");
}

// Whatever stands under the name keeps it: a folder, or a link that leads nowhere (creating
// the recording would write through it).
TEST_F(Names, DirectoriesAndDanglingLinksTakeTheName) {
    std::filesystem::create_directory(folder / "record001.wav");
    // The link's target does not exist, so a check that follows links would report this name as
    // free.
    ASSERT_EQ(::symlink((folder / "missing").c_str(), Path("record002.mp3").c_str()), 0);
    ASSERT_TRUE(NextRecordFileName());
    EXPECT_EQ(Selection.CurrentFileTitle, "record003.wav");
}

TEST_F(Names, CounterThousandIsWrittenWithFourDigits) {
    // Stands in for 999 real files. Counter 1000 matches none of the titles, so it is the first
    // one reported free.
    TransportSystem.FileExists = [this](const std::string& path) {
        for (int n = 1; n < 1000; ++n) {
            if (path == Path(RecordFileTitle(n, ".wav"))) return true;
        }
        return false;
    };
    ASSERT_TRUE(NextRecordFileName());
    EXPECT_EQ(Selection.CurrentFileTitle, "record1000.wav");
    EXPECT_EQ(Selection.CurrentFile, Path("record1000.wav"));
}

TEST_F(Names, AFolderPathEndingInASlashGetsNoSecondOne) {
    Folders.CurrentFolder = folder.string() + "/";
    ASSERT_TRUE(NextRecordFileName());
    // Joined by hand and compared as text, because the file system would accept a doubled slash as
    // the same path.
    EXPECT_EQ(Selection.CurrentFile, folder.string() + "/record001.wav");
}

TEST_F(Names, WhenAllNamesAreTakenNothingStartsAndNothingIsOverwritten) {
    testfiles::WriteFile(Path("record001.wav"), "keep me");
    std::vector<std::string> asked;
    TransportSystem.FileExists = [&](const std::string& path) {
        asked.push_back(path);
        return true;
    };
    // Marker values: a failed search must leave the earlier selection untouched.
    Selection.CurrentFile = "earlier.wav";
    Selection.CurrentFileTitle = "earlier";
    EXPECT_FALSE(NextRecordFileName());
    EXPECT_EQ(Selection.CurrentFile, "earlier.wav");
    EXPECT_EQ(Selection.CurrentFileTitle, "earlier");
    // Counter 100000 is the last one tried, and only the WAV name is needed to skip one.
    ASSERT_EQ(asked.size(), 100000u);
    EXPECT_EQ(asked.back(), Path("record100000.wav"));

    for (Format f : {Format::Wav, Format::Mp3}) {
        UseFormat(f);
        messages.clear();
        StartRecording();
        // Half a second of sound after the refusal shows that nothing starts writing late.
        Ticks(5);
        EXPECT_FALSE(Transport.Recording);
        EXPECT_TRUE(Monitoring());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("record100000"), std::string::npos) << messages[0];
        EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"record001.wav"});
        EXPECT_EQ(testfiles::ReadFile(Path("record001.wav")), "keep me");
    }
}

TEST_F(Names, AFolderOnAnOpticalDriveIsRefusedWithAMessage) {
    std::vector<std::string> folders;
    std::uint32_t kind = DRIVE_CDROM;
    // Captures kind by reference, so the assignment further down changes the answer without a new
    // hook.
    TransportSystem.DriveType = [&](const std::string& f) {
        folders.push_back(f);
        return kind;
    };
    for (Format f : {Format::Wav, Format::Mp3}) {
        UseFormat(f);
        messages.clear();
        StartRecording();
        EXPECT_FALSE(Transport.Recording);
        EXPECT_EQ(messages, std::vector<std::string>{"Can not save to CDROM drive"});
        EXPECT_TRUE(Monitoring());
        EXPECT_TRUE(FilesInFolder().empty());
    }
    EXPECT_EQ(folders.back(), folder.string());

    // Network and other drives record.
    kind = DRIVE_REMOTE;
    messages.clear();
    // The loop's last round left the format at MP3, so this start makes an MP3 recording.
    StartRecording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
}

// DriveType keeps its default here, so the start asks about the real temporary folder.
TEST_F(Names, TheRealDriveCheckTakesALocalFolderAsFixed) {
    StartRecording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Names, WithoutADeviceRecordDoesNothingAndSaysNothing) {
    // SetUp left monitoring open on this device, so its handle is closed before the device is
    // removed.
    CloseCaptureDevice();
    winmm_virtual::RemoveDevice(device);
    for (Format f : {Format::Wav, Format::Mp3}) {
        UseFormat(f);
        StartRecording();
        EXPECT_FALSE(Transport.Recording);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FilesInFolder().empty());
}

}  // namespace
}  // namespace transport_test
