// Live MP3 recording on the virtual capture device with the real encoder library.
#include "engine/MP3Record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/engine/mp3/mp3_fixture.h"
#include "tests/support/signals.h"

namespace {

using mp3fixture::Mp3Test;

// Assembles four bytes, lowest first, from a byte copy of the record, so the checks rest on
// offsets and not on member names. The bytes 80 00 00 00 (hex) at offset 24 read as 128. The
// offset must leave four bytes before the record's end.
std::uint32_t At32(const BE_CONFIG& c, std::size_t offset) {
    std::uint8_t b[sizeof(BE_CONFIG)];
    std::memcpy(b, &c, sizeof b);
    return std::uint32_t{b[offset]} | (std::uint32_t{b[offset + 1]} << 8) |
           (std::uint32_t{b[offset + 2]} << 16) | (std::uint32_t{b[offset + 3]} << 24);
}

// --- The configuration record from the settings, checked byte by byte ---

struct ConfigCase {
    const char* name;
    std::function<void(RecordingSettings&)> settings;
    std::uint32_t rate;
    std::int32_t mode;
    // An offset that changes from case to case is checked just where a case lists it, so Mono
    // states its mode at 20 and leaves its bit rate unchecked.
    std::vector<std::pair<std::size_t, std::uint32_t>> expected;  // offset -> 32-bit value
};

class LameConfigBytes : public testing::TestWithParam<ConfigCase> {};

TEST_P(LameConfigBytes, HoldTheSettingsAtTheirOffsets) {
    const ConfigCase& c = GetParam();
    ResetSharedState();
    // The base values go in before the case's own function, so a case names just what it changes.
    // They differ from one another, so a value stored at a neighbour's offset shows.
    Settings.BitRate = 128;
    Settings.MinBitRate = 64;
    Settings.MaxBitRate = 256;
    Settings.VBRQuality = 4;
    c.settings(Settings);
    // The record is filled with a non-zero pattern first. A byte that FillLameConfig leaves
    // unwritten then reads as 0x5A and fails, where a leftover zero would pass unnoticed.
    std::memset(&Mp3Encoder.LameConfig, 0x5A, sizeof(BE_CONFIG));
    FillLameConfig(c.rate, c.mode);
    const BE_CONFIG& cfg = Mp3Encoder.LameConfig;

    // What every record carries.
    EXPECT_EQ(At32(cfg, 0), 256u);
    EXPECT_EQ(At32(cfg, 4), 1u);
    EXPECT_EQ(At32(cfg, 8), 331u);
    EXPECT_EQ(At32(cfg, 16), 0u);
    EXPECT_EQ(At32(cfg, 32), 0xFFFFFFFFu);
    EXPECT_EQ(At32(cfg, 36), 1u);
    EXPECT_EQ(At32(cfg, 40), 0u);
    EXPECT_EQ(At32(cfg, 44), 0u);
    EXPECT_EQ(At32(cfg, 52), 0u);
    EXPECT_EQ(At32(cfg, 64), 0u);
    EXPECT_EQ(At32(cfg, 76), 0u);
    EXPECT_EQ(At32(cfg, 80), 0u);
    EXPECT_EQ(At32(cfg, 84), 0xFFFFFFFFu);
    EXPECT_EQ(At32(cfg, 88), 0u);
    std::uint8_t b[sizeof(BE_CONFIG)];
    std::memcpy(b, &cfg, sizeof b);
    // These two are compared as single bytes, because At32 at offset 92 would take in the first
    // two reserved bytes as well.
    EXPECT_EQ(b[92], 0x02);
    EXPECT_EQ(b[93], 0xFD);
    // ASSERT ends the test at the first wrong byte instead of reporting up to 237 of them. The
    // case's own values below are then not compared.
    for (std::size_t i = 94; i < 331; ++i) ASSERT_EQ(b[i], 0) << "reserved byte " << i;

    for (const auto& [offset, value] : c.expected) {
        EXPECT_EQ(At32(cfg, offset), value) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LameConfigBytes,
    testing::Values(
        ConfigCase{"ConstantRate",
                   [](RecordingSettings&) {},
                   44100,
                   0,
                   {{12, 44100}, {20, 0}, {24, 128}, {28, 256}, {68, 0}, {72, 4}}},
        ConfigCase{"VariableRateTakesTheMinimum",
                   [](RecordingSettings& s) { s.VBR = -1; },
                   44100,
                   1,
                   {{20, 1}, {24, 64}, {28, 256}, {68, 0xFFFFFFFF}, {72, 4}}},
        ConfigCase{"DualChannelAsStored", [](RecordingSettings&) {}, 44100, 2, {{20, 2}}},
        ConfigCase{"Mono", [](RecordingSettings&) {}, 44100, 3, {{20, 3}}},
        ConfigCase{"FlagsCopiedUnchanged",
                   [](RecordingSettings& s) {
                       // Stored in 32 bits, -1 reads back as 0xFFFFFFFF, which is what offsets 48,
                       // 56 and 60 have to show.
                       s.Private = -1;
                       s.Copyright = -1;
                       s.Original = -1;
                   },
                   44100,
                   0,
                   {{48, 0xFFFFFFFF}, {56, 0xFFFFFFFF}, {60, 0xFFFFFFFF}}},
        ConfigCase{"OtherTrueValuesToo",
                   [](RecordingSettings& s) {
                       s.Private = 1;
                       s.Original = 7;
                   },
                   44100,
                   0,
                   {{48, 1}, {56, 0}, {60, 7}}},
        ConfigCase{"SourceRate", [](RecordingSettings&) {}, 22050, 3, {{12, 22050}, {20, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Starting and running the recording ---

struct ModeCase {
    std::int32_t mode;
    WORD channels;
    WORD blockAlign;
    // Counted in 16-bit samples over both channels, not in frames. A chunk is 1152 frames, which
    // makes 2304 samples with two channels and 1152 in mode 3 with one.
    std::int32_t chunk;
};

class StartByMode : public Mp3Test, public testing::WithParamInterface<ModeCase> {};

TEST_P(StartByMode, OpensASecondHandleWithFortyChunkBuffers) {
    const ModeCase& c = GetParam();
    Settings.Mode = c.mode;
    // Monitoring holds the first handle on device 0 and keeps it.
    HWAVEIN monitor = nullptr;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    ASSERT_EQ(waveInOpen(&monitor, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
    Selection.CurrentFile = Path("record001.mp3");

    StartMp3Recording();

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(Mp3Capture.Mp3DeviceOpen);
    // One handle is the monitor's and the other the recording's. After the stop the count must
    // fall to 1, which shows that the recording closed its own handle and left the other.
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 2);
    EXPECT_EQ(Mp3Encoder.LameConfig.nMode, c.mode);
    EXPECT_EQ(Mp3Capture.LameSamples, c.chunk);
    ASSERT_TRUE(Mp3Capture.Mp3WaveFormat);
    EXPECT_EQ(Mp3Capture.Mp3WaveFormat->nChannels, c.channels);
    EXPECT_EQ(Mp3Capture.Mp3WaveFormat->nBlockAlign, c.blockAlign);
    EXPECT_EQ(Mp3Capture.Mp3WaveFormat->nAvgBytesPerSec, 44100u * c.blockAlign);
    EXPECT_EQ(Mp3Capture.Mp3WaveFormat->wBitsPerSample, 16);
    EXPECT_EQ(Mp3Capture.Mp3BlockAlign, c.blockAlign);
    // The ring is one block of samples shared by the 40 headers. With two channels it holds 40 *
    // 2304 = 92160 samples, in mono half of that, and in both cases 46080 frames or about 1.04 s.
    EXPECT_EQ(Mp3Capture.Mp3Ring.size(), 40u * c.chunk);
    // The counter holds the last number handed out. The headers start with 1 to 40, so the first
    // buffer queued again gets 41.
    EXPECT_EQ(Mp3Capture.Mp3Sequence, 40);
    for (int k = 0; k < 40; ++k) {
        const WAVEHDR& h = Mp3Capture.Mp3WaveHeaders[k];
        EXPECT_EQ(h.dwUser, static_cast<DWORD_PTR>(k + 1));
        EXPECT_EQ(h.dwBufferLength, static_cast<DWORD>(c.chunk * 2));
        // Header k must point at its own chunk of the ring, k chunks from the start. Overlapping
        // or shifted pointers would let one buffer's sound overwrite another's.
        EXPECT_EQ(reinterpret_cast<std::int16_t*>(h.lpData),
                  Mp3Capture.Mp3Ring.data() + static_cast<std::size_t>(k) * c.chunk);
    }
    EXPECT_GE(Mp3Encoder.LameOutputBuffer.size(), 7200u);
    EXPECT_EQ(Settings.BitsPerSample, 16);  // was 8; stays for later WAV recordings
    EXPECT_TRUE(std::filesystem::exists(Selection.CurrentFile));
    EXPECT_EQ(std::filesystem::file_size(Selection.CurrentFile), 0u);

    StopMp3Recording();
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 1);  // monitoring goes on
    EXPECT_EQ(Settings.BitsPerSample, 16);
    waveInReset(monitor);
    waveInClose(monitor);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartByMode,
                         testing::Values(ModeCase{0, 2, 4, 2304}, ModeCase{1, 2, 4, 2304},
                                         ModeCase{2, 2, 4, 2304}, ModeCase{3, 1, 2, 1152}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(Mp3Test, RecordingDecodesToTheToneThatWasCaptured) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(3000);
    StopMp3Recording();

    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_FALSE(Mp3Capture.Mp3Stream);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);

    std::vector<std::uint8_t> mp3 = testmp3::ReadFile(Selection.CurrentFile);
    EXPECT_TRUE(testmp3::WalkFrames(mp3).complete);
    EXPECT_FALSE(testmp3::HasInfoFrame(mp3));
    EXPECT_FALSE(testmp3::HasTag(mp3));
    testmp3::Decoded d = testmp3::Decode(mp3);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.channels, 2);
    // Only whole chunks that a poll found full are encoded: 3 s hold 57 chunks of 1152 frames.
    std::size_t encoded = (3 * 44100 / 1152) * 1152;
    EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), encoded)) << d.Frames();
    std::vector<std::int16_t> left = d.Channel(0), right = d.Channel(1);
    // Skips the first 0.1 s, where the codec's delay and the onset of the tone lie, and takes the
    // next 2 s. That ends at frame 92610, well inside the recording.
    std::vector<std::int16_t> l(left.begin() + 4410, left.begin() + 4410 + 88200);
    std::vector<std::int16_t> r(right.begin() + 4410, right.begin() + 4410 + 88200);
    // The channels carry different tones, so swapped or mixed channels fail here even when the
    // length is right.
    EXPECT_NEAR(testmp3::ToneFrequency(l, 44100), 440, 2);
    EXPECT_NEAR(testmp3::ToneFrequency(r, 44100), 660, 2);
}

// The device hands buffers back in whatever order; the encoder takes them by sequence number.
TEST_F(Mp3Test, BuffersCompletedOutOfIndexOrderAreEncodedBySequence) {
    // With one channel a chunk has as many samples as frames, so LameSamples can serve below both
    // as a frame count for Deliver and as a length in the decoded channel.
    Settings.Mode = 3;
    Settings.BitRate = 320;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    ASSERT_TRUE(Mp3Capture.Mp3DeviceOpen);
    const std::int32_t chunk = Mp3Capture.LameSamples;
    // Buffer k holds a tone whose level grows with k; the sequence numbers run backwards.
    winmm_virtual::Deliver(0, 40 * chunk, [chunk](std::uint64_t frame, int) {
        // The division is between integers, so the level stays constant within a buffer and steps
        // by 700 at the next one: 400 in buffer 0, 27700 in buffer 39, still inside the 16-bit
        // range.
        double level = 400 + 700 * static_cast<double>(frame / chunk);
        return mp3fixture::Tone(1000, level, frame);
    });
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(Mp3Capture.Mp3WaveHeaders[k].dwBytesRecorded, static_cast<DWORD>(chunk * 2));
        // Buffer 0 gets 40 and buffer 39 gets 1. The numbers are changed after the buffers are
        // full and before the poll, so the poll finds 40 full buffers at once and has to sort them
        // itself.
        Mp3Capture.Mp3WaveHeaders[k].dwUser = static_cast<DWORD_PTR>(40 - k);
    }
    PollMp3Recording();
    // Each of the 40 buffers was queued again under a new number, 41 to 80.
    EXPECT_EQ(Mp3Capture.Mp3Sequence, 80);
    StopMp3Recording();

    testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(Selection.CurrentFile));
    ASSERT_TRUE(d.ok) << d.error;
    // Chunk i of the file (behind the 1105 frames of delay) is buffer 39 - i: falling levels.
    double previous = 1e9;
    // The first and the last chunk are left out, as they border on silence or on the end of the
    // stream and not on a neighbour at both sides.
    for (int i = 1; i < 39; ++i) {
        // Leaves out 200 frames at both ends of the chunk, where the codec blends neighbouring
        // levels, and measures the 752 in between.
        auto start = d.samples.begin() + 1105 + i * chunk + 200;
        std::vector<std::int16_t> part(start, start + chunk - 400);
        double rms = testmp3::Rms(part);
        EXPECT_LT(rms, previous) << "chunk " << i;
        // The RMS of a sine is its peak divided by the square root of 2. Chunk 1 is buffer 38 with
        // peak 27000, so about 19092. Neighbouring chunks lie about 495 apart, so a tolerance of
        // 300 still tells them from each other.
        EXPECT_NEAR(rms, (400 + 700 * (39 - i)) / std::numbers::sqrt2, 300) << "chunk " << i;
        previous = rms;
    }
}

// Seconds handed over at once, with the ring holding 1.04 s: the device keeps the rest and the
// polls encode it in order, so the file decodes to the whole sine without a splice; with nothing
// queued, 6 s at once lose their oldest 2 s and keep the rest in order.
struct BurstCase {
    const char* name;
    bool ringFilledFirst;  // the 40 chunks fill before the burst: nothing is queued
    std::uint32_t burstMs;
    // Added to what was recorded before the burst, so it counts the part of the burst that is kept
    // and the 2 s recorded after it: 3 + 2 when nothing is lost, 4 + 2 when 2 of 6 s are.
    double keptSeconds;           // of the whole recording
    std::vector<double> splices;  // in seconds of the recorded sound
};

class Mp3Burst : public Mp3Test, public testing::WithParamInterface<BurstCase> {};

TEST_P(Mp3Burst, KeepsWhatFindsNoBufferInOrder) {
    const BurstCase& c = GetParam();
    constexpr double kHz = 437.3;  // no whole number of periods in a chunk or a second
    auto sine = [](std::uint64_t frame, int) { return mp3fixture::Tone(kHz, 9000, frame); };
    Settings.Mode = 3;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    ASSERT_TRUE(Mp3Capture.Mp3DeviceOpen);
    const std::int32_t chunk = Mp3Capture.LameSamples;
    double recorded = 0;
    if (c.ringFilledFirst) {
        // No poll follows before the burst, so the 40 full buffers stay with the recording and the
        // burst finds none to fill.
        winmm_virtual::Deliver(0, 40 * static_cast<std::size_t>(chunk), sine);
        recorded += 40.0 * chunk / 44100;
    } else {
        Record(1000, sine);
        recorded += 1;
    }
    winmm_virtual::DeliverMs(0, c.burstMs, sine);
    PollMp3Recording();  // before more arrives: the device holds no more than 4 s
    Record(2000, sine);
    StopMp3Recording();
    EXPECT_TRUE(messages.empty());

    const testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(Selection.CurrentFile));
    ASSERT_TRUE(d.ok) << d.error;
    // Whole chunks are encoded; the one being filled at the stop is not.
    auto input = static_cast<std::size_t>(std::lround((recorded + c.keptSeconds) * 44100));
    // The first case has 6 s or 264600 frames, of which 229 whole chunks or 263808 frames remain.
    // The second has 46080 + 264600 = 310680 frames, of which 269 chunks or 309888 frames remain.
    input -= input % static_cast<std::size_t>(chunk);
    EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), input))
        << d.Frames() << " frames decoded of " << input;
    const auto splices = testsignals::SineSplices(d.Channel(0), 44100, kHz);
    // The counts must agree before the loop, which uses the same index for both lists.
    ASSERT_EQ(splices.size(), c.splices.size());
    for (std::size_t k = 0; k < splices.size(); ++k) {
        EXPECT_NEAR(splices[k], c.splices[k], 0.05) << "splice " << k;
    }
}

// The expected splice is at (46080 + 1105) / 44100, about 1.07 s: the sound in the ring is
// followed directly by the part of the burst that comes after its lost 2 s.
INSTANTIATE_TEST_SUITE_P(
    Bursts, Mp3Burst,
    testing::Values(
        BurstCase{"ThreeSecondsWhileRecording", false, 3000, 3 + 2, {}},
        // The splice lies behind the 40 chunks and the codec's delay.
        BurstCase{
            "SixSecondsWithNothingQueued", true, 6000, 4 + 2, {(40.0 * 1152 + 1105) / 44100}}),
    [](const auto& info) { return std::string(info.param.name); });

// The restart's drop leaves out what the device kept for lack of a buffer, as well as the ring.
TEST_F(Mp3Test, TheRestartsDropLeavesOutWhatTheDeviceKept) {
    Settings.Mode = 3;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    ASSERT_TRUE(Mp3Capture.Mp3DeviceOpen);
    const auto chunk = static_cast<std::size_t>(Mp3Capture.LameSamples);
    // Nothing polls between this delivery and the drop, so the ring is full and one more second
    // waits in the device when DropFullMp3Buffers runs.
    winmm_virtual::Deliver(0, 40 * chunk + 44100, mp3fixture::TwoTones);  // 1 s kept
    DropFullMp3Buffers();
    Record(1000);
    StopMp3Recording();
    const testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(Selection.CurrentFile));
    ASSERT_TRUE(d.ok) << d.error;
    // Just the second recorded after the drop may be in the file: 44100 - 324 = 43776 frames, or
    // 38 chunks. If the waiting second came through, the length would be about double.
    EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), 44100 - 44100 % chunk)) << d.Frames();
}

TEST_F(Mp3Test, EqualSequenceNumbersGoByLowestIndex) {
    Settings.Mode = 3;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    const std::int32_t chunk = Mp3Capture.LameSamples;
    winmm_virtual::Deliver(0, 3 * chunk, mp3fixture::TwoTones);
    // Index 2 has the lowest number and goes first; 0 and 1 tie. Headers 3 and 4 still carry 4 and
    // 5 from the start, but they hold no sound yet and so take no part.
    Mp3Capture.Mp3WaveHeaders[0].dwUser = 5;
    Mp3Capture.Mp3WaveHeaders[1].dwUser = 5;
    Mp3Capture.Mp3WaveHeaders[2].dwUser = 4;
    PollMp3Recording();
    // Requeued in the order taken: index 2 first (41), then 0 (42), then 1 (43).
    EXPECT_EQ(Mp3Capture.Mp3WaveHeaders[2].dwUser, 41u);
    EXPECT_EQ(Mp3Capture.Mp3WaveHeaders[0].dwUser, 42u);
    EXPECT_EQ(Mp3Capture.Mp3WaveHeaders[1].dwUser, 43u);
    // Queuing a buffer again clears its byte count. Otherwise the next poll would take it for full
    // and encode the old sound a second time.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Mp3Capture.Mp3WaveHeaders[k].dwBytesRecorded, 0u);
}

// With the reservoir off a paused stretch leaves out whole frames and the rest still decodes.
TEST_F(Mp3Test, PauseDropsTheEncodedBytesAndLeavesACleanStream) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(1000);
    // Polls go on during the pause, so buffers are still emptied and queued again. Without that
    // the paused second would pile up and be encoded after the pause.
    Transport.Paused = true;
    Record(1000);
    Transport.Paused = false;
    Record(1000);
    StopMp3Recording();

    std::vector<std::uint8_t> mp3 = testmp3::ReadFile(Selection.CurrentFile);
    EXPECT_TRUE(testmp3::WalkFrames(mp3).complete);
    testmp3::Decoded d = testmp3::Decode(mp3);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_NEAR(static_cast<double>(d.Frames()) / 44100, 2.0, 0.1);
}

TEST_F(Mp3Test, PausedFromStartToStopLeavesOnlyTheFlushOutput) {
    // The first round stops before a poll has run, the second polls for 2 s with Paused already
    // set at the start. In both cases the file must hold exactly the bytes that the flush at the
    // stop reported.
    for (bool poll : {false, true}) {
        SCOPED_TRACE(poll ? "paused throughout" : "stopped right after the start");
        Selection.CurrentFile = Path(poll ? "paused.mp3" : "quick.mp3");
        Transport.Paused = poll;
        StartMp3Recording();
        if (poll) Record(2000);
        StopMp3Recording();
        Transport.Paused = false;
        std::vector<std::uint8_t> mp3 = testmp3::ReadFile(Selection.CurrentFile);
        EXPECT_EQ(mp3.size(), Mp3Encoder.LameFlushBytes);
        EXPECT_GT(mp3.size(), 0u);
        testmp3::FrameWalk w = testmp3::WalkFrames(mp3);
        EXPECT_TRUE(w.complete);
        EXPECT_LE(w.frames.size(), 4u);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Mp3Test, StartWhileTheSecondHandleIsOpenDoesNothing) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(500);
    TFileStream* file = Mp3Capture.Mp3Stream.get();
    std::int32_t sequence = Mp3Capture.Mp3Sequence;
    auto size = std::filesystem::file_size(Selection.CurrentFile);
    Selection.CurrentFile = Path("record002.mp3");
    // The first start has set this to 16. Putting 8 back makes it visible if the second start gets
    // as far as changing the settings.
    Settings.BitsPerSample = 8;

    StartMp3Recording();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Mp3Capture.Mp3Stream.get(), file);
    EXPECT_EQ(Mp3Capture.Mp3Sequence, sequence);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 1);
    EXPECT_EQ(Settings.BitsPerSample, 8);
    EXPECT_FALSE(std::filesystem::exists(Selection.CurrentFile));
    EXPECT_EQ(std::filesystem::file_size(Path("record001.mp3")), size);
}

// Holds a reference of its own on the encoder library, so that a test can still close a stream
// it took from the recording after the recording has released the library.
struct LibraryHold {
    // Each load adds a reference to the library and FreeLibrary takes one away, so the code stays
    // mapped after the recording has given up its own reference.
    HMODULE h = LoadLibraryA(kLameLibraryName);
    ~LibraryHold() { FreeLibrary(h); }
    BE_ERR Close(HBE_STREAM s) const {
        return reinterpret_cast<BECLOSESTREAM>(GetProcAddress(h, "beCloseStream"))(s);
    }
};

TEST_F(Mp3Test, EncodingErrorShowsOneMessageWhileTheTimerKeepsPolling) {
    LibraryHold hold;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(500);
    auto written = std::filesystem::file_size(Selection.CurrentFile);
    HBE_STREAM real = Mp3Encoder.LameStream;
    // XOR with a non-zero mask always yields a different value. The real handle is kept aside,
    // since the recording can no longer close that stream and the test has to do it at the end.
    Mp3Encoder.LameStream = real ^ 0x00ABCD00;  // a stream the library does not know
    // The timer fires while the box is open.
    onMessage = [this] {
        winmm_virtual::DeliverMs(0, 100, mp3fixture::TwoTones);
        // This poll runs inside the first message box with fresh sound waiting. If it still
        // encoded, it would fail again and open a second box, so the single message below shows
        // that the error closed that path first.
        PollMp3Recording();
    };

    Record(1000);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "BE_ERR code-4");
    EXPECT_FALSE(Mp3Encoder.LameStreamOpen);
    EXPECT_TRUE(Transport.Recording);
    EXPECT_EQ(std::filesystem::file_size(Selection.CurrentFile), written);

    onMessage = nullptr;
    StopMp3Recording();
    EXPECT_EQ(messages.size(), 1u);  // no flush, no second close
    EXPECT_EQ(std::filesystem::file_size(Selection.CurrentFile), written);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_FALSE(Mp3Capture.Mp3Stream);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    // Success here shows that the real stream was still open: the recording had not closed it by
    // another route.
    EXPECT_EQ(hold.Close(real), BE_ERR_SUCCESSFUL);
}

TEST_F(Mp3Test, FlushErrorAtStopIsShownAndTheStopGoesOn) {
    LibraryHold hold;
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(500);
    auto written = std::filesystem::file_size(Selection.CurrentFile);
    HBE_STREAM real = Mp3Encoder.LameStream;
    Mp3Encoder.LameStream = real ^ 0x00ABCD00;
    // A stop asked for again from inside the message box is left to the running one.
    onMessage = [] { StopMp3Recording(); };

    StopMp3Recording();

    EXPECT_EQ(messages, std::vector<std::string>{"BE_ERR code-4"});
    EXPECT_EQ(std::filesystem::file_size(Selection.CurrentFile), written);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_EQ(hold.Close(real), BE_ERR_SUCCESSFUL);
}

TEST_F(Mp3Test, EncoderRefusalStartsNothing) {
    Settings.BitRate = 100;  // not an MP3 bit rate
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    EXPECT_EQ(messages, std::vector<std::string>{"BE_ERR code-2"});
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    // The encoder's refusal has to come before the other steps of a start: no file is created, no
    // device opened, and BitsPerSample keeps its 8.
    EXPECT_FALSE(std::filesystem::exists(Selection.CurrentFile));
    EXPECT_EQ(Settings.BitsPerSample, 8);
    // And the next start works.
    messages.clear();
    Settings.BitRate = 128;
    StartMp3Recording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Mp3Test, SecondHandleThatDoesNotOpenLeavesARecordingWithoutInput) {
    winmm_virtual::SetOpenError(0, MMSYSERR_ALLOCATED);
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    char text[128] = {};
    // The expected text is fetched from the same system call, so the test does not depend on its
    // wording.
    waveInGetErrorTextA(MMSYSERR_ALLOCATED, text, sizeof text);
    EXPECT_EQ(messages, std::vector<std::string>{text});
    EXPECT_TRUE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_FALSE(Mp3Capture.Mp3WaveFormat);
    EXPECT_TRUE(std::filesystem::exists(Selection.CurrentFile));
    Record(500);
    StopMp3Recording();
    // Without a device the polls find no sound, so the file gets nothing but the flush output. The
    // start still counts as a recording and needs a stop to release the encoder.
    EXPECT_EQ(std::filesystem::file_size(Selection.CurrentFile), Mp3Encoder.LameFlushBytes);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
}

TEST_F(Mp3Test, FileThatCannotBeCreatedReleasesEverything) {
    // The folder does not exist, so creating the file fails with ENOENT. What the start has
    // acquired by then must be given back, or Mp3EncoderBusy would keep blocking later starts.
    Selection.CurrentFile = Path("missing-folder/record001.mp3");
    StartMp3Recording();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Selection.CurrentFile), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(ENOENT)), std::string::npos) << messages[0];
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_FALSE(Mp3Encoder.LameStreamOpen);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_TRUE(Mp3Encoder.LameOutputBuffer.empty());
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_FALSE(Mp3EncoderBusy());
    // A later start is not blocked.
    messages.clear();
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
}

// A file that took the chosen name before the recording could create it is never emptied.
TEST_F(Mp3Test, FileThatTookTheNameMeanwhileIsLeftWholeAndStartsNoRecording) {
    Selection.CurrentFile = Path("record001.mp3");
    // The temporary stream is destroyed at the end of this statement, which puts the text on disk
    // before the recording starts. The start must then fail with EEXIST and not truncate the file.
    std::ofstream(Selection.CurrentFile) << "someone else's file";
    StartMp3Recording();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Selection.CurrentFile), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EEXIST)), std::string::npos) << messages[0];
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3EncoderBusy());
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    const auto bytes = testmp3::ReadFile(Selection.CurrentFile);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "someone else's file");
}

// Writes past the limit fail as on a full disk (EFBIG instead of ENOSPC).
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so that
        // a write beyond the limit returns EFBIG instead.
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        // Just the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights. The limit holds for the whole process, so an
        // object of this type should live briefly.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

TEST_F(Mp3Test, FailedWriteEndsTheRecordingWithAMessage) {
    int ended = 0;
    {
        // The window's rescan runs before the message box, as after a stop.
        testsupport::ScopedSystemCalls window(Mp3RecordWindow,
                                              Mp3RecordWindowCalls{.RecordingEnded = [&] {
                                                  ++ended;
                                                  EXPECT_TRUE(messages.empty());
                                                  EXPECT_FALSE(Transport.Recording);
                                              }});
        Selection.CurrentFile = Path("record001.mp3");
        StartMp3Recording();
        // Set after the start, so that creating the file is not affected, and lifted at the end of
        // the block, before the checks below run.
        FileSizeLimit limit(4000);
        Record(2000);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Selection.CurrentFile), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EFBIG)), std::string::npos) << messages[0];
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    // What was written stays.
    std::vector<std::uint8_t> mp3 = testmp3::ReadFile(Selection.CurrentFile);
    // The file is filled up to near the limit and keeps that content. Its last frame may be cut
    // off, so the check below asks for some frames and not for a complete walk.
    EXPECT_GT(mp3.size(), 3000u);
    EXPECT_LE(mp3.size(), 4000u);
    EXPECT_FALSE(testmp3::WalkFrames(mp3).frames.empty());
}

// Removed while running or while paused: the recording ends as a stop ends it, not paused (the
// next recording would start paused), with the rescan before the message.
TEST_F(Mp3Test, RemovedFileEndsTheRecordingWithAMessage) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        messages.clear();
        std::vector<std::string> events;
        onMessage = [&] { events.push_back("message"); };
        {
            testsupport::ScopedSystemCalls window(
                Mp3RecordWindow,
                Mp3RecordWindowCalls{.RecordingEnded = [&] { events.push_back("rescan"); }});
            Selection.CurrentFile = Path(paused ? "record002.mp3" : "record001.mp3");
            StartMp3Recording();
            Record(500);
            Transport.Paused = paused;
            // On POSIX systems an open file stays writable after its name is removed, so no write
            // error reports this. While paused nothing is written at all, so the recording has to
            // look for the file itself in both rounds.
            std::filesystem::remove(Selection.CurrentFile);
            Record(500);
        }
        // The callback refers to this round's events vector, so it is cleared before that vector
        // goes out of scope.
        onMessage = nullptr;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("removed"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(Selection.CurrentFile), std::string::npos) << messages[0];
        EXPECT_EQ(events, (std::vector<std::string>{"rescan", "message"}));
        EXPECT_FALSE(Transport.Recording);
        EXPECT_FALSE(Transport.Paused);
        EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    }
}

TEST_F(Mp3Test, ConversionIsRefusedWhileRecording) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    std::string target = Path("other.mp3");
    Selection.ConvertTarget = target;
    Transport.Converting = true;
    ConvertWavToMp3();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("recording"), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    // The conversion and the recording share Mp3Encoder, so the refusal must come before the
    // conversion touches its stream or library. The recording then goes on and still writes its
    // file.
    EXPECT_TRUE(Mp3Encoder.LameStreamOpen);
    EXPECT_NE(Mp3Encoder.LameLibrary, nullptr);
    Record(500);
    StopMp3Recording();
    EXPECT_GT(std::filesystem::file_size(Selection.CurrentFile), 1000u);
}

}  // namespace
