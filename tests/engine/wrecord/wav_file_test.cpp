// The WAV recording file on a virtual device: header and sizes, the halves and the buffers
// left at the stop in recording order, the restart, pause within a buffer, the size on disk
// after a kill, the size limit, and files that cannot be created or written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/engine/wrecord/sync_probe.h"

namespace wrecord_test {
namespace {

using WavFile = CaptureFixture;
using ::testing::HasSubstr;

// A 16-bit frame's number as the ramp holds it.
std::uint32_t Id(std::uint32_t frame) {
    return frame % 32768;
}

// Runs body in a child process; returns its wait status. The child exits 1 when one of its
// checks failed.
int InChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

void ExpectHeader(const std::vector<std::uint8_t>& b, std::uint32_t data, std::uint16_t channels,
                  std::uint32_t rate, std::uint16_t align, std::uint16_t bits) {
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(b, 4), data + 36);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1);
    EXPECT_EQ(Le16(b, 22), channels);
    EXPECT_EQ(Le32(b, 24), rate);
    EXPECT_EQ(Le32(b, 28), rate * align);
    EXPECT_EQ(Le16(b, 32), align);
    EXPECT_EQ(Le16(b, 34), bits);
    EXPECT_EQ(b[23], 0);
    EXPECT_EQ(b[33], 0);
    EXPECT_EQ(b[35], 0);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(Le32(b, 40), data);
}

TEST_F(WavFile, AStopBeforeAnyHalfHoldsTheFullBuffersOfTheLowerHalfInOrder) {
    OpenMonitor();
    Record(File());
    ASSERT_TRUE(Transport.Recording);
    Ticks(5);
    Deliver(0.5);  // the buffer being filled at the stop
    Stop();
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    EXPECT_EQ(WavWriter.DataSize, 5 * 17640);
    auto bytes = ReadAll(File());
    EXPECT_EQ(bytes.size(), 5u * 17640 + 44);
    ExpectHeader(bytes, 5 * 17640, 2, 44100, 4, 16);
    auto frames = FileFrames(File());
    EXPECT_TRUE(frames.channelsAgree);
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(frames), (std::vector<Run>{{0, 5 * 4410}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WavFile, TheFileStartsWithAnEmptyHeaderAndTheSizesFollowEveryHalfOnDisk) {
    OpenMonitor();
    Record(File());
    auto bytes = ReadAll(File());
    ASSERT_EQ(bytes.size(), 44u);
    ExpectHeader(bytes, 0, 2, 44100, 4, 16);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), WavWriter.WavHeader.begin()));

    for (int half = 1; half <= 3; ++half) {
        Ticks(20);
        bytes = ReadAll(File());
        ASSERT_EQ(bytes.size(), 44u + half * 352800u);
        EXPECT_EQ(Le32(bytes, 4), half * 352800u + 36);
        EXPECT_EQ(Le32(bytes, 40), half * 352800u);
        // The stored header and DataSize keep the empty file's values until the stop.
        EXPECT_EQ(WavWriter.DataSize, 0);
        EXPECT_EQ(Le32({WavWriter.WavHeader.begin(), WavWriter.WavHeader.end()}, 40), 0u);
    }
    Stop();
    EXPECT_EQ(WavWriter.DataSize, 3 * 352800);
}

// Each half reaches the medium before the sizes that count it: the first flush after an append
// finds the audio with the old sizes, the second the new sizes.
TEST_F(WavFile, TheAudioOfAHalfIsFlushedBeforeTheSizesThatCountIt) {
    OpenMonitor();
    Record(File());
    syncprobe::Watch(File());
    Ticks(40);
    syncprobe::Off();
    constexpr std::int64_t kHalf = 352800;
    const std::vector<syncprobe::Flush> expected = {
        {44 + kHalf, 0}, {44 + kHalf, kHalf}, {44 + 2 * kHalf, kHalf}, {44 + 2 * kHalf, 2 * kHalf}};
    EXPECT_EQ(syncprobe::Flushes(), expected);
    Stop();
}

struct FormatCase {
    std::int32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
    std::int32_t bufferBytes;
    int sndfileFormat;
};

class WavFormat : public CaptureFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(WavFormat, TheFinalHeaderAndTheDataMatchTheFormat) {
    const FormatCase& c = GetParam();
    SetFormat(c.rate, c.bits, c.channels);
    OpenMonitor();
    Record(File());
    ASSERT_TRUE(Transport.Recording);
    const std::uint16_t align = c.channels * c.bits / 8;
    EXPECT_EQ(Capture.BlockAlign, align);
    EXPECT_EQ(Capture.BytesPerSecond, c.rate * align);
    EXPECT_EQ(Capture.BufferBytes, c.bufferBytes);
    Ticks(50);  // two and a half halves: two appended, ten buffers left for the stop
    const std::int64_t frames50 = 50 * Capture.BufferSamples;
    Stop();

    const std::uint32_t data = 50u * c.bufferBytes;
    EXPECT_EQ(WavWriter.DataSize, static_cast<std::int32_t>(data));
    auto bytes = ReadAll(File());
    EXPECT_EQ(bytes.size(), data + 44);
    ExpectHeader(bytes, data, c.channels, c.rate, align, c.bits);
    auto frames = FileFrames(File());
    EXPECT_TRUE(frames.channelsAgree);
    ASSERT_EQ(Runs(frames).size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(Runs(frames)[0].second), frames50);

    SoundFileInfo info = ReadSoundFile(File());
    EXPECT_EQ(info.frames, frames50);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | c.sndfileFormat);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavFormat,
                         ::testing::Values(FormatCase{44100, 16, 2, 17640, SF_FORMAT_PCM_16},
                                           FormatCase{11025, 8, 1, 1102, SF_FORMAT_PCM_U8},
                                           FormatCase{22050, 16, 1, 4410, SF_FORMAT_PCM_16},
                                           FormatCase{48000, 8, 2, 9600, SF_FORMAT_PCM_U8},
                                           FormatCase{96000, 16, 2, 38400, SF_FORMAT_PCM_16}));

TEST_F(WavFile, StopWritesTheRemainingFullBuffersInRecordingOrder) {
    OpenMonitor();
    Record(File());
    Ticks(20);    // the lower half is appended and queued again behind the upper
    Deliver(23);  // the upper half fills, then the device runs on into the lower
    Stop();
    auto frames = FileFrames(File());
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(frames), (std::vector<Run>{{0, 43 * 4410}}));
    EXPECT_EQ(WavWriter.DataSize, 43 * 17640);
}

// A source that hands over seconds at once, or a tick held up as long: what finds no queued
// buffer is kept by the device and fills the buffers as they come back, in order.
TEST_F(WavFile, ThreeSecondsArrivingAtOnceAreAllWrittenInOrder) {
    OpenMonitor();
    Record(File());
    Ticks(39);    // the lower half went back to the device; 21 buffers are queued
    Deliver(30);  // 9 of them find no buffer
    Ticks(30);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, 99 * 4410}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WavFile, SixSecondsArrivingWithNoBufferQueuedLoseTheOldestTwo) {
    OpenMonitor();
    Record(File());
    Ticks(20);
    Deliver(40);  // the whole ring fills: nothing is queued
    Deliver(60);  // the device keeps the newest 4 s
    PollCapture();
    WaitForWavWriter();
    Ticks(20);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())),
              (std::vector<Run>{{0, 60 * 4410}, {Id(80 * 4410), 60 * 4410}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WavFile, BothHalvesFullAtOnePollAreAppendedOlderFirst) {
    OpenMonitor();
    Record(File());
    Ticks(20);
    Deliver(40);  // a stall: the upper half and then the lower fill before the next poll
    PollCapture();
    WaitForWavWriter();
    EXPECT_EQ(ReadAll(File()).size(), 44u + 3 * 352800);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, 60 * 4410}}));
}

TEST_F(WavFile, TheStopAnalysesBuffersNotYetShownAndDrawsNothing) {
    OpenMonitor();
    Record(File());
    winmm_virtual::Deliver(
        device, 2 * 4410, [](std::uint64_t f, int) { return std::int16_t(f < 4410 ? 100 : 7000); });
    GraphUi.Series3->Clear();
    StopWavRecording();
    EXPECT_EQ(Meter.PeakLeft, 7000);  // the newest buffer was analysed last
    EXPECT_EQ(Capture.CurrentBuffer, 1);
    EXPECT_EQ(GraphUi.Series3->Count(), 0);
    EXPECT_EQ(GraphUi.Series1->Count(), 0);
}

TEST_F(WavFile, RestartWritesTheStoredHeaderAndLeavesOutWhatCameBefore) {
    OpenMonitor();
    Record(File());
    const auto stored = WavWriter.WavHeader;
    Ticks(20);
    Deliver(3);
    RestartWavFile();
    ASSERT_TRUE(Transport.Recording);
    auto bytes = ReadAll(File());
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin()));
    EXPECT_EQ(Le32(bytes, 4), 36u);
    EXPECT_EQ(Le32(bytes, 40), 0u);
    EXPECT_EQ(WavWriter.DataSize, 0);

    Deliver(17);
    PollCapture();  // the upper half, without the three buffers from before the restart
    Deliver(2);
    Stop();
    bytes = ReadAll(File());
    ExpectHeader(bytes, 19 * 17640, 2, 44100, 4, 16);
    EXPECT_EQ(bytes.size(), 44u + 19 * 17640);
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{Id(23 * 4410), 19 * 4410}}));
}

// What the device kept for lack of a queued buffer was captured before the restart too.
TEST_F(WavFile, ARestartLeavesOutWhatTheDeviceKeptAsWell) {
    OpenMonitor();
    Record(File());
    Ticks(20);
    Deliver(50);  // the ring fills, and 10 buffers' worth wait in the device
    RestartWavFile();
    ASSERT_TRUE(Transport.Recording);
    Ticks(20);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{Id(70 * 4410), 20 * 4410}}));
}

TEST_F(WavFile, PauseAndResumeTakeEffectWithinABuffer) {
    OpenMonitor();
    Record(File());
    Ticks(3);
    Deliver(0.5);
    ClassifyFullBuffers();  // pause, 3.5 buffers in
    Transport.Paused = true;
    Deliver(2);  // buffers 3 and 4 fill while paused
    PollCapture();
    ClassifyFullBuffers();  // resume, half way through buffer 5
    Transport.Paused = false;
    Deliver(16.5);  // to the end of the lower half and two buffers on
    PollCapture();
    WaitForWavWriter();
    EXPECT_EQ(ReadAll(File()).size(), 44u + 18 * 17640);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, 3 * 4410}, {5 * 4410, 17 * 4410}}));
    ExpectHeader(ReadAll(File()), 20 * 17640, 2, 44100, 4, 16);
}

TEST_F(WavFile, AStopWhilePausedLeavesOutTheBuffersFilledDuringThePause) {
    OpenMonitor();
    Record(File());
    Ticks(20);
    Deliver(3);
    ClassifyFullBuffers();
    Transport.Paused = true;
    Deliver(2);
    ClassifyFullBuffers();  // the stop command clears the pause first
    Transport.Paused = false;
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, 23 * 4410}}));
}

TEST_F(WavFile, ARecordingStartedWhilePausedWritesNothingUntilResumed) {
    OpenMonitor();
    Transport.Paused = true;
    Record(File());
    Ticks(20);
    EXPECT_EQ(ReadAll(File()).size(), 44u);
    Ticks(2);
    ClassifyFullBuffers();
    Transport.Paused = false;
    Ticks(18);
    Stop();
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{Id(22 * 4410), 18 * 4410}}));
}

TEST_F(WavFile, MinimisedHalvesAreStillAppended) {
    OpenMonitor();
    Transport.Minimized = true;
    Record(File());
    Ticks(20);
    EXPECT_EQ(ReadAll(File()).size(), 44u + 352800);
    EXPECT_EQ(GraphUi.Series3->Count(), 0);
}

TEST_F(WavFile, AKillAfterThreeHalvesLeavesAFileWithExactlyThoseHalves) {
    OpenMonitor();
    int status = InChild([this] {
        Record(File());
        Ticks(60);
        Ticks(5);
        std::raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    SoundFileInfo info = ReadSoundFile(File());
    ASSERT_EQ(info.frames, 60 * 4410);
    EXPECT_EQ(info.channels, 2);
    bool ramp = true;
    for (std::size_t k = 0; k < info.samples.size() && ramp; ++k) {
        ramp = info.samples[k] == Ramp16(k / 2, static_cast<int>(k % 2));
    }
    EXPECT_TRUE(ramp);
}

struct LimitCase {
    const char* name;
    std::int64_t limit;  // bytes beyond 43 buffers
    int ticks;           // polls with one buffer each
    double left;         // buffers delivered after the polls
    bool stop;           // the transport stops the recording afterwards
};

class WavSizeLimit : public CaptureFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WavSizeLimit, EndsTheRecordingWithAValidFileHoldingTheDataUpToTheLimit) {
    const LimitCase& c = GetParam();
    OpenMonitor();
    WavWriter.SizeLimit = 43 * 17640 + c.limit;
    Record(File());
    Ticks(c.ticks);
    Deliver(c.left);
    if (c.stop) StopWavRecording();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("largest size a WAV file can hold"));
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    if (!c.stop) {
        // Ended by the poll: monitoring is back and the window has been told.
        EXPECT_TRUE(MonitorOpen());
        EXPECT_EQ(endedHookCalls, 1);
    }
    const auto data = static_cast<std::uint32_t>(WavWriter.SizeLimit / 4 * 4);  // whole frames
    EXPECT_EQ(WavWriter.DataSize, static_cast<std::int32_t>(data));
    auto bytes = ReadAll(File());
    EXPECT_EQ(bytes.size(), data + 44);
    ExpectHeader(bytes, data, 2, 44100, 4, 16);
    SoundFileInfo info = ReadSoundFile(File());
    EXPECT_EQ(info.frames, data / 4);
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, data / 4}}));

    // Nothing more reaches the file.
    Ticks(40);
    EXPECT_EQ(ReadAll(File()).size(), data + 44);
    EXPECT_EQ(messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WavSizeLimit,
    ::testing::Values(
        // The third half does not fit: the part that does, in whole frames, is appended.
        LimitCase{"InAHalf", 10, 60, 0, false}, LimitCase{"AtTheLimitExactly", 0, 60, 0, false},
        // The stop's buffers reach the limit.
        LimitCase{"AtTheStop", 2, 40, 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct DiskCase {
    const char* name;
    std::int64_t room;  // data bytes the file system takes
    int ticks;
    double left;
    bool stop;
    int bufferskept;
};

class WavDiskFull : public CaptureFixture, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(WavDiskFull, EndsTheRecordingAtOnceKeepingWhatWasWrittenWithACorrectHeader) {
    const DiskCase& c = GetParam();
    OpenMonitor();
    int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        Record(File());
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = static_cast<rlim_t>(44 + c.room);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Ticks(c.ticks);
        Deliver(c.left);
        if (c.stop) StopWavRecording();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], HasSubstr("Cannot write to file \"" + File() + "\""));
        EXPECT_THAT(messages[0], HasSubstr("File too large"));
        EXPECT_FALSE(Transport.Recording);
        EXPECT_EQ(WavWriter.WavStream, nullptr);
        if (!c.stop) {
            EXPECT_TRUE(MonitorOpen());
            EXPECT_EQ(endedHookCalls, 1);
        }
        Ticks(40);  // no later write, no second message
        EXPECT_EQ(messages.size(), 1u);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks in the child failed (see above)";

    const std::uint32_t data = c.bufferskept * 17640u;
    auto bytes = ReadAll(File());
    EXPECT_EQ(bytes.size(), data + 44);  // the partial frame is cut off
    ExpectHeader(bytes, data, 2, 44100, 4, 16);
    EXPECT_EQ(ReadSoundFile(File()).frames, c.bufferskept * 4410);
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, data / 4}}));
}

INSTANTIATE_TEST_SUITE_P(Disks, WavDiskFull,
                         ::testing::Values(DiskCase{"InAHalf", 30 * 17640 + 2, 40, 0, false, 30},
                                           DiskCase{"AtTheStop", 23 * 17640 + 2, 20, 5, true, 23}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavFile, AFileThatCannotBeCreatedStartsNoRecording) {
    OpenMonitor();
    const std::string path = (folder / "missing" / "record001.wav").string();
    Record(path);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(path));
    EXPECT_THAT(messages[0], HasSubstr("No such file or directory"));
    EXPECT_TRUE(MonitorOpen());
    Ticks(25);  // monitoring runs on, nothing is written anywhere
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A file that took the chosen name before the recording could create it is never emptied.
TEST_F(WavFile, AFileThatTookTheNameMeanwhileIsLeftWholeAndStartsNoRecording) {
    OpenMonitor();
    const std::string path = (folder / "record001.wav").string();
    std::ofstream(path) << "someone else's file";
    Record(path);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(path));
    EXPECT_THAT(messages[0], HasSubstr(std::strerror(EEXIST)));
    EXPECT_TRUE(MonitorOpen());
    Ticks(25);
    const auto bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "someone else's file");
}

TEST_F(WavFile, ARestartThatCannotCreateTheFileEndsTheRecording) {
    OpenMonitor();
    std::filesystem::create_directories(folder / "gone");
    const std::string path = (folder / "gone" / "record001.wav").string();
    Record(path);
    Ticks(20);
    std::filesystem::remove_all(folder / "gone");
    RestartWavFile();
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(path));
    EXPECT_TRUE(MonitorOpen());
    EXPECT_EQ(endedHookCalls, 1);
    Ticks(25);
    StopWavRecording();  // a stop command that comes late finds nothing to do
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WavFile, AFileRemovedDuringTheRecordingEndsItAtTheNextHalf) {
    OpenMonitor();
    const std::string path = (folder / "record001.wav").string();
    Record(path);
    Ticks(5);
    std::filesystem::remove(path);  // writes would still succeed, into a file nobody can read
    Ticks(20);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr(path));
    EXPECT_TRUE(MonitorOpen());
    EXPECT_EQ(endedHookCalls, 1);
}

TEST_F(WavFile, NoRecordingStartsOnAClosedDevice) {
    Selection.CurrentFile = File();
    StartWavRecording();
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(std::filesystem::exists(File()));
    StopWavRecording();
    EXPECT_FALSE(Transport.Recording);
}

TEST_F(WavFile, AStopAfterTheDeviceWasLostStillFinishesTheFile) {
    SetFormat(11025, 8, 1);
    OpenMonitor();
    Record(File());
    Ticks(20);
    CloseCaptureDevice();  // the status tick found the device gone
    StopWavRecording();
    EXPECT_FALSE(Transport.Recording);
    ExpectHeader(ReadAll(File()), 20 * 1102, 1, 11025, 1, 8);
}

TEST_F(WavFile, MonitorBuffersNeverReachTheFileOfARecordingInAnotherFormat) {
    SetFormat(11025, 8, 1);
    OpenMonitor();
    Record(File());
    Ticks(20);
    CloseCaptureDevice();  // the device went and came back: the status tick reopens monitoring
    OpenMonitor();
    Ticks(25);
    StopWavRecording();
    EXPECT_FALSE(Transport.Recording);
    auto bytes = ReadAll(File());
    EXPECT_EQ(bytes.size(), 44u + 20 * 1102);
    ExpectHeader(bytes, 20 * 1102, 1, 11025, 1, 8);
    using Run = std::pair<std::uint32_t, std::size_t>;
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Run>{{0, 20 * 1102}}));
}

}  // namespace
}  // namespace wrecord_test
