// Restarts, recordings that end by themselves, commands that arrive while a start or a stop
// lets window messages run, and settings that name both formats.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "library/Files.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "tests/support/mp3.h"
#include "tests/window/transport/fixture.h"

namespace transport_test {
namespace {

class Recording : public TransportFixture, public ::testing::WithParamInterface<Format> {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        UseFormat(GetParam());
    }
    bool Wav() const { return GetParam() == Format::Wav; }
    std::string File() const { return Path(Wav() ? "record001.wav" : "record001.mp3"); }
    std::uintmax_t FileSize() const { return std::filesystem::file_size(File()); }

    // The recorded sound's length in seconds and, for a WAV file, the frame its first sample
    // was captured at.
    double Seconds(std::int64_t* firstFrame = nullptr) const {
        if (Wav()) {
            const auto info = wrecord_test::ReadSoundFile(File());
            if (info.frames <= 0) return 0;
            if (firstFrame != nullptr) *firstFrame = std::int64_t{info.samples[0]} * 100;
            return static_cast<double>(info.frames) / info.rate;
        }
        const auto decoded = testmp3::Decode(testmp3::ReadFile(File()));
        return decoded.ok
                   ? static_cast<double>(decoded.Frames()) / static_cast<double>(decoded.rate)
                   : 0;
    }
};

TEST_P(Recording, RestartEmptiesTheFileAndKeepsRecordingIntoIt) {
    StartRecording();
    Ticks(30);
    ASSERT_GT(FileSize(), 44u);
    RestartRecording();
    EXPECT_TRUE(Transport.Recording);
    if (Wav()) {
        // The header written at the start, with its zero sizes.
        const auto bytes = wrecord_test::ReadAll(File());
        ASSERT_EQ(bytes.size(), 44u);
        EXPECT_EQ(wrecord_test::Le32(bytes, 4), 36u);
        EXPECT_EQ(wrecord_test::Le32(bytes, 40), 0u);
    } else {
        EXPECT_EQ(FileSize(), 0u);
    }
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    ASSERT_FALSE(Transport.Recording);
    EXPECT_EQ(FilesInFolder().size(), 1u);

    std::int64_t first = -1;
    EXPECT_NEAR(Seconds(&first), 2.5, 0.15);
    if (Wav()) {
        EXPECT_EQ(first, 30 * 4410);  // nothing from before the restart
    }
}

// The recording holds its file open from its start to its stop, through a restart (which
// empties it in place), so that no scan or file command of any copy of the program takes it:
// the scan keeps it also when CurrentFile names another file.
TEST_P(Recording, TheFileIsHeldFromTheStartThroughARestartToTheStop) {
    const auto held = [this] { return TFileShareProbe(AT_FDCWD, File()).Held(); };
    int exclusiveLocks = 0;
    testsupport::ScopedSystemCalls<StreamSystemCalls> locks(
        StreamSystem, StreamSystemCalls{.Lock = [&](int fd, int operation) {
            if ((operation & LOCK_EX) != 0) ++exclusiveLocks;
            return ::flock(fd, operation);
        }});
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_TRUE(held());
    Ticks(25);
    RestartRecording();
    EXPECT_TRUE(held());
    EXPECT_EQ(std::filesystem::file_size(File()), Wav() ? 44u : 0u);
    EXPECT_EQ(exclusiveLocks, 1);  // taken at the start and never let go
    Selection.CurrentFile = Path("other.wav");
    ScanFolder();
    EXPECT_TRUE(std::filesystem::exists(File()));
    Selection.CurrentFile = File();
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    ASSERT_FALSE(Transport.Recording);
    EXPECT_TRUE(TFileShareProbe(AT_FDCWD, File()).Free());
}

// Almost a second captured but not yet polled when the restart comes: none of it reaches the
// new file.
TEST_P(Recording, SoundCapturedBeforeTheRestartIsLeftOut) {
    StartRecording();
    Ticks(10);
    winmm_virtual::DeliverMs(device, 900, Coarse);
    RestartRecording();
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    ASSERT_FALSE(Transport.Recording);

    std::int64_t first = -1;
    EXPECT_NEAR(Seconds(&first), 2.5, 0.15);
    if (Wav()) {
        EXPECT_NEAR(first, 19 * 4410, 100);  // to within the signal's steps of 100 frames
    }
}

// The file cannot be made again (a folder has taken its name): the recording ends there and
// then, monitoring comes back, the user is told, and nothing writes to the closed file.
TEST_P(Recording, ARestartThatCannotCreateTheFileEndsTheRecording) {
    StartRecording();
    Ticks(25);
    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    RestartRecording();
    EXPECT_FALSE(Transport.Recording);
    EXPECT_TRUE(Monitoring());
    EXPECT_FALSE(Mp3EncoderBusy());
    EXPECT_EQ(messages.size(), 1u);
    Ticks(30);
    DispatchHotKey(kHotKeyStop);
    DispatchHotKey(kHotKeyPause);
    RestartRecording();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(File()));

    // The next recording takes the next name.
    std::filesystem::remove(File());
    StartRecording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_EQ(Selection.CurrentFileTitle, Wav() ? "record001.wav" : "record001.mp3");
}

TEST_P(Recording, ASecondRecordCommandDuringTheStartIsRefused) {
    int pumps = 0;
    onPump = [&] {
        ++pumps;
        DispatchHotKey(kHotKeyRecord);
        StartRecording();
    };
    StartRecording();
    onPump = nullptr;
    EXPECT_EQ(pumps, Wav() ? 3 : 2);
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(FilesInFolder().size(), 1u);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), Wav() ? 1 : 2);
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    EXPECT_NEAR(Seconds(), 2.5, 0.15);
    EXPECT_TRUE(messages.empty());
}

// Writes that take a file past the limit fail as on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

// The WAV stop lets messages run. The MP3 stop runs none of its own, but it shows a message box,
// which runs the message loop, when the end of its file cannot be written (here the disk is
// full): a record command in there is refused too.
TEST_P(Recording, ARecordCommandDuringTheStopIsRefused) {
    StartRecording();
    Ticks(10);
    int commands = 0;
    auto recordCommand = [&] {
        ++commands;
        DispatchHotKey(kHotKeyRecord);
    };
    onPump = recordCommand;
    DialogSystem.Message = [&](const MessageBoxCall& call) {
        messages.push_back(call.text);
        recordCommand();
        return mrOk;
    };
    {
        std::optional<FileSizeLimit> full;
        if (!Wav()) full.emplace(FileSize());
        DispatchHotKey(kHotKeyStop);
    }
    onPump = nullptr;
    DialogSystem.Message = [&](const MessageBoxCall& call) {
        messages.push_back(call.text);
        return mrOk;
    };
    EXPECT_GE(commands, 1);
    EXPECT_EQ(messages.size(), Wav() ? 0u : 1u);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3EncoderBusy());
    EXPECT_TRUE(Monitoring());
    EXPECT_EQ(FilesInFolder().size(), 1u);
}

// A playback started from the file grid while the start lets messages run wins: no recording
// starts, and monitoring runs.
TEST_P(Recording, APlaybackStartedDuringTheStartCancelsIt) {
    for (int at = 1; at <= (Wav() ? 2 : 1); ++at) {
        SCOPED_TRACE(at);
        Transport.Playing = false;
        int pumps = 0;
        onPump = [&] {
            if (++pumps == at) Transport.Playing = true;
        };
        StartRecording();
        onPump = nullptr;
        EXPECT_FALSE(Transport.Recording);
        EXPECT_TRUE(Monitoring());
        EXPECT_TRUE(FilesInFolder().empty());
    }
}

TEST_P(Recording, StopAndPauseBeforeTheDeviceOpensDoNotHurtTheStart) {
    onPump = [&] {
        DispatchHotKey(kHotKeyStop);
        RestartRecording();
    };
    StartRecording();
    onPump = nullptr;
    // The last message run comes after the writer started: the stop there ends the recording.
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3EncoderBusy());
    EXPECT_TRUE(Monitoring());
    EXPECT_TRUE(messages.empty());
}

TEST_P(Recording, AfterTheStopTheFolderIsListedAgain) {
    StartRecording();
    Ticks(12);
    Window.StatusText = "Recording";
    DispatchHotKey(kHotKeyStop);
    ASSERT_EQ(FileList.FileCount, 1);
    const std::string title = Wav() ? "record001.wav" : "record001.mp3";
    EXPECT_EQ(FileList.FileNames[1], title);
    EXPECT_EQ(Window.StatusText, "");
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

INSTANTIATE_TEST_SUITE_P(Formats, Recording, ::testing::Values(Format::Wav, Format::Mp3),
                         [](const auto& info) { return FormatName(info.param); });

class Overlap : public TransportFixture {};

// The device watch of the status tick reopens monitoring when it finds the device closed; a
// reopening between the close and the open of the start does not make the recording run in
// the monitor's format.
TEST_F(Overlap, MonitoringReopenedDuringTheStartIsClosedAgain) {
    Settings.SamplesPerSecond = 22050;
    Settings.Channels = 1;
    Settings.BitsPerSample = 8;
    int pumps = 0;
    onPump = [&] {
        if (++pumps == 2) OpenMonitor();
    };
    StartRecording();
    onPump = nullptr;
    ASSERT_TRUE(Transport.Recording);
    ASSERT_TRUE(Capture.WaveFormat);
    EXPECT_EQ(Capture.WaveFormat->nSamplesPerSec, 22050u);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 1);
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    const auto info = wrecord_test::ReadSoundFile(Path("record001.wav"));
    EXPECT_EQ(info.rate, 22050);
    EXPECT_NEAR(static_cast<double>(info.frames) / 22050, 2.5, 0.15);
}

// The name is chosen before the device is reopened, and messages run in between: a file that
// takes the name then is left whole, and the recording does not start.
TEST_F(Overlap, AFileThatTakesTheNameDuringTheStartIsLeftWhole) {
    int pumps = 0;
    onPump = [&] {
        if (++pumps == 2) std::ofstream(Path("record001.wav")) << "someone else's file";
    };
    StartRecording();
    onPump = nullptr;
    EXPECT_FALSE(Transport.Recording);
    EXPECT_TRUE(Monitoring());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Path("record001.wav")), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EEXIST)), std::string::npos) << messages[0];
    const auto bytes = wrecord_test::ReadAll(Path("record001.wav"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "someone else's file");
}

// A settings file can set both format flags. The format labels and the format dialog show MP3
// then, and MP3 is what is recorded: one recording, whose restart and stop touch only its file.
TEST_F(Overlap, BothFormatFlagsRecordOneMp3File) {
    Settings.Wav = true;
    Settings.MP3 = true;
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(Selection.CurrentFileTitle, "record001.mp3");
    EXPECT_TRUE(Mp3EncoderBusy());
    EXPECT_TRUE(Monitoring(2));  // the monitor stays open beside the MP3 capture
    Ticks(10);
    RestartRecording();
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3EncoderBusy());
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"record001.mp3"});
    const auto decoded = testmp3::Decode(testmp3::ReadFile(Path("record001.mp3")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_NEAR(static_cast<double>(decoded.Frames()) / decoded.rate, 2.5, 0.15);
    EXPECT_TRUE(messages.empty());
}

// A WAV recording that ends by itself (here at its size limit) is finished like a stopped one:
// the folder is listed again.
TEST_F(Overlap, ARecordingThatEndsByItselfIsListed) {
    StartRecording();
    WavWriter.SizeLimit = std::int64_t{17640} * 10;
    Ticks(25);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_TRUE(Monitoring());
    EXPECT_EQ(messages.size(), 1u);
    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileNames[1], "record001.wav");
}

// The buffers found full before a pause are still written at the next half; when that write
// ends the recording (here at its size limit), it ends unpaused, and the next recording runs.
TEST_F(Overlap, ARecordingThatEndsByItselfAfterAPauseLeavesTheNextOneUnpaused) {
    StartRecording();
    WavWriter.SizeLimit = std::int64_t{17640} * 10;
    Ticks(15);
    TogglePause();
    Ticks(10);
    ASSERT_FALSE(Transport.Recording);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_EQ(messages.size(), 1u);

    WavWriter.SizeLimit = kWavDataLimit;
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(Selection.CurrentFileTitle, "record002.wav");
    Ticks(25);
    DispatchHotKey(kHotKeyStop);
    const auto info = wrecord_test::ReadSoundFile(Path("record002.wav"));
    EXPECT_NEAR(static_cast<double>(info.frames) / 44100, 2.5, 0.15);
}

}  // namespace
}  // namespace transport_test
