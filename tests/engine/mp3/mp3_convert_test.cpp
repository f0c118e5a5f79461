// WAV-to-MP3 conversion with the real encoder library: chunking, progress, cancel, the sources
// it reads by their chunks, the ones it refuses, and file errors.
#include "engine/MP3Record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/WRecord.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/engine/mp3/mp3_fixture.h"

namespace {

using namespace mp3fixture;

constexpr std::uint32_t kStereoChunkBytes = 2304 * 2;  // one chunk of 44100 Hz stereo

class ConvertTest : public Mp3Test {
  protected:
    void SetUp() override {
        Mp3Test::SetUp();
        Mp3RecordUi.ProgressBar1 = &progress;
        Mp3RecordUi.Label1 = &label;
        source = Path("take.wav");
        target = Path("take.mp3");
        Selection.ConvertSource = source;
        Selection.ConvertTarget = target;
        Transport.Converting = true;
        pumpHook = [this] {
            shown.push_back(progress.Position());
            captions.push_back(label.Caption());
        };
        onPump = [this] { pumpHook(); };
    }

    // A 16-bit stereo source of the two tones with this many data bytes.
    void WriteStereoSource(std::size_t dataBytes) {
        WavSpec s;
        s.data = Pcm16(dataBytes / 4 + 1, 2, TwoTones);
        s.data.resize(dataBytes);
        WriteFile(source, BuildWav(s));
    }

    void ExpectReleased() {
        EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
        EXPECT_FALSE(Mp3Encoder.LameStreamOpen);
        EXPECT_FALSE(Mp3Encoder.ConvertSourceFile);
        EXPECT_FALSE(Mp3Encoder.ConvertTargetFile);
        EXPECT_TRUE(Mp3Encoder.LameInputBuffer.empty());
        EXPECT_TRUE(Mp3Encoder.LameOutputBuffer.empty());
        EXPECT_FALSE(Mp3EncoderBusy());
    }

    TProgressBar progress;
    TLabel label;
    std::string source, target;
    std::vector<std::int32_t> shown;
    std::vector<std::string> captions;
    std::function<void()> pumpHook;
};

// How the data part is cut into chunks, and the progress shown before each.
struct ChunkCase {
    const char* name;
    std::size_t dataBytes;
    int chunks;
    std::uint32_t lastChunkBytes;
};

class Chunking : public ConvertTest, public testing::WithParamInterface<ChunkCase> {};

TEST_P(Chunking, CutsTheDataAndShowsProgressBeforeEachChunk) {
    const ChunkCase& c = GetParam();
    WriteStereoSource(c.dataBytes);
    const std::uint32_t size = static_cast<std::uint32_t>(44 + c.dataBytes);

    ConvertWavToMp3();

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Transport.Converting);
    ExpectReleased();
    EXPECT_EQ(pumps, c.chunks);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.chunks));
    for (int i = 0; i < c.chunks; ++i) {
        std::uint32_t position = 44 + i * kStereoChunkBytes;
        auto p = static_cast<std::int32_t>(std::nearbyint(100.0 * position / size));
        EXPECT_EQ(shown[i], p) << "chunk " << i;
        EXPECT_EQ(captions[i], "Converting in progress..." + std::to_string(p) + "%");
    }
    // Nothing is shown after the last chunk.
    EXPECT_EQ(label.Caption(), c.chunks > 0 ? captions.back() : std::string());
    EXPECT_EQ(Mp3Encoder.ConvertSourceSize, size);
    if (c.chunks > 0) {
        EXPECT_EQ(Mp3Encoder.ConvertPosition, size);
        EXPECT_EQ(Mp3Encoder.ConvertChunkBytes, c.lastChunkBytes);
    }

    std::vector<std::uint8_t> mp3 = testmp3::ReadFile(target);
    testmp3::FrameWalk w = testmp3::WalkFrames(mp3);
    EXPECT_TRUE(w.complete);
    EXPECT_FALSE(testmp3::HasInfoFrame(mp3));
    EXPECT_FALSE(testmp3::HasTag(mp3));
    if (c.chunks == 0) {
        // Only the flush output.
        EXPECT_EQ(mp3.size(), Mp3Encoder.LameFlushBytes);
    } else {
        testmp3::Decoded d = testmp3::Decode(mp3);
        ASSERT_TRUE(d.ok) << d.error;
        std::size_t frames = c.dataBytes / 4;
        EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), frames)) << d.Frames();
    }
}

// The samples each chunk hands the encoder (a stray last byte is none) are checked against an
// encoder library that notes its calls, in encoder_calls_test.cpp.
INSTANTIATE_TEST_SUITE_P(
    Sources, Chunking,
    testing::Values(ChunkCase{"HeaderOnly", 0, 0, 0},
                    ChunkCase{"ExactlyFiveChunks", 5 * kStereoChunkBytes, 5, kStereoChunkBytes},
                    ChunkCase{"ShortLastChunk", 5 * kStereoChunkBytes + 1000, 6, 1000},
                    ChunkCase{"OddLastByte", 3 * kStereoChunkBytes + 7, 4, 7},
                    ChunkCase{"LessThanAChunk", 100, 1, 100},
                    ChunkCase{"TwoSeconds", 176400 * 2, 77, 176400 * 2 - 76 * kStereoChunkBytes}),
    [](const auto& info) { return std::string(info.param.name); });

// The last value shown is for the bytes before the last chunk: 100% only when that rounds up.
TEST_F(ConvertTest, LastProgressValueIsForTheBytesBeforeTheLastChunk) {
    struct Case {
        std::size_t dataBytes;
        std::int32_t last;
    };
    // 10 chunks: the last shown is at 44 + 9 chunks of 44 + 10 chunks: 90%.
    // 300 chunks and 4 bytes: the last at 44 + 300 chunks of 44 + 300 chunks + 4: rounds to 100.
    for (Case c : {Case{10 * kStereoChunkBytes, 90}, Case{300 * kStereoChunkBytes + 4, 100}}) {
        shown.clear();
        WriteStereoSource(c.dataBytes);
        ConvertWavToMp3();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.last);
        EXPECT_EQ(progress.Position(), c.last);
        EXPECT_EQ(label.Caption(), "Converting in progress..." + std::to_string(c.last) + "%");
    }
}

TEST_F(ConvertTest, CancelDuringAChunkStillEncodesItThenFlushesAndReleases) {
    WriteStereoSource(20 * kStereoChunkBytes);
    pumpHook = [this] {
        if (pumps == 4) Transport.Converting = false;  // the dialog's cancel button
    };

    ConvertWavToMp3();

    EXPECT_FALSE(Transport.Converting);
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(Mp3Encoder.ConvertPosition, 44 + 4 * kStereoChunkBytes);
    ExpectReleased();
    // The target holds the four chunks and the flush; deleting it is the caller's.
    testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(target));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), 4 * 2304 / 2)) << d.Frames();
    EXPECT_TRUE(messages.empty());
}

// The channel mode follows the source, whatever the recording mode says; so does the rate.
TEST_F(ConvertTest, SourceDecidesChannelsAndRate) {
    struct Case {
        std::uint16_t channels;
        std::uint32_t rate;
        std::int32_t settingsMode;
        std::int32_t nMode;
    };
    for (Case c : {Case{2, 44100, 3, 0}, Case{2, 44100, 1, 0}, Case{1, 44100, 0, 3},
                   Case{1, 22050, 2, 3}, Case{2, 11025, 3, 0}, Case{1, 48000, 0, 3}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        Settings.Mode = c.settingsMode;
        WavSpec s;
        s.channels = c.channels;
        s.rate = c.rate;
        s.data = Pcm16(c.rate, c.channels, [&c](std::uint64_t f, int ch) {
            return Tone(ch == 0 ? 440 : 660, 12000, f, c.rate);
        });
        WriteFile(source, BuildWav(s));
        ConvertWavToMp3();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Mp3Encoder.LameConfig.nMode, c.nMode);
        EXPECT_EQ(Mp3Encoder.LameConfig.dwSampleRate, c.rate);
        testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(target));
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, static_cast<long>(c.rate));
        std::vector<std::int16_t> left = d.Channel(0);
        std::vector<std::int16_t> mid(left.begin() + left.size() / 4,
                                      left.begin() + left.size() * 3 / 4);
        EXPECT_NEAR(testmp3::ToneFrequency(mid, d.rate), 440, 3);
    }
}

TEST_F(ConvertTest, VariableRateSettingsReachTheEncoder) {
    Settings.VBR = -1;
    Settings.MinBitRate = 96;
    Settings.MaxBitRate = 192;
    Settings.VBRQuality = 4;
    WriteStereoSource(176400);
    ConvertWavToMp3();
    EXPECT_TRUE(messages.empty());
    testmp3::FrameWalk w = testmp3::WalkFrames(testmp3::ReadFile(target));
    ASSERT_TRUE(w.complete);
    std::set<int> rates;
    for (const auto& f : w.frames) rates.insert(f.bitrate);
    EXPECT_GT(rates.size(), 1u);
    EXPECT_GE(*rates.begin(), 96);
    EXPECT_LE(*rates.rbegin(), 192);
}

// Only the samples of the data chunk are encoded, wherever it lies and whatever surrounds it.
TEST_F(ConvertTest, OnlyTheDataChunkIsEncoded) {
    std::vector<std::uint8_t> samples = Pcm16(44100, 2, TwoTones);
    WavSpec plain;
    plain.data = samples;
    WriteFile(source, BuildWav(plain));
    ConvertWavToMp3();
    std::vector<std::uint8_t> expected = testmp3::ReadFile(target);
    ASSERT_FALSE(expected.empty());

    WavSpec padded = plain;
    padded.fmtExtra = {0, 0};  // an 18-byte format chunk
    padded.before = {{"LIST", std::vector<std::uint8_t>(101, 'x')}, {"fact", {1, 2, 3, 4}}};
    padded.after = {{"id3 ", std::vector<std::uint8_t>(5000, 0x7F)}};
    WriteFile(source, BuildWav(padded));
    ConvertWavToMp3();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(testmp3::ReadFile(target), expected);
}

// A recording that never got its final header (a crash between an append and the size update,
// or another program writing the same way) says 0 for its data: its samples run to the end of
// the file, whatever the RIFF size says.
TEST_F(ConvertTest, UnfinishedHeaderTakesTheSamplesToTheEnd) {
    const std::vector<std::uint8_t> samples = Pcm16(44100, 2, TwoTones);
    // The header the recorder writes at the start of a recording: RIFF size 36, data size 0.
    Settings.SamplesPerSecond = 44100;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    WavWriter.DataSize = 0;
    BuildWavHeader();
    const std::vector<std::uint8_t> recorders(WavWriter.WavHeader.begin(),
                                              WavWriter.WavHeader.end());
    ASSERT_EQ(recorders[4], 36);

    const struct {
        const char* name;
        std::uint32_t riffSize;  // 0xFFFFFFFF: the header's own
    } cases[] = {
        {"as the recorder writes it at the start", 0xFFFFFFFF},
        {"both sizes zero", 0},
        {"a RIFF size that counts the whole file", 36 + 44100 * 4},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> file = recorders;
        if (c.riffSize != 0xFFFFFFFF) {
            for (int b = 0; b < 4; ++b)
                file[4 + b] = static_cast<std::uint8_t>(c.riffSize >> (8 * b));
        }
        file.insert(file.end(), samples.begin(), samples.end());
        WriteFile(source, file);
        messages.clear();
        ConvertWavToMp3();
        EXPECT_TRUE(messages.empty()) << c.name;
        testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(target));
        ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
        EXPECT_TRUE(testmp3::DecodedLengthFits(d.Frames(), 44100)) << c.name << ": " << d.Frames();
    }
}

TEST_F(ConvertTest, EightBitSourceIsWidenedToSixteen) {
    std::vector<std::uint8_t> eight;
    std::vector<std::uint8_t> sixteen;
    for (std::size_t f = 0; f < 44100; ++f) {
        for (int c = 0; c < 2; ++c) {
            std::uint8_t v = static_cast<std::uint8_t>(std::nearbyint(
                128 + 100 * std::sin(2 * std::numbers::pi * (c == 0 ? 440 : 660) * f / 44100.0)));
            eight.push_back(v);
            Put16(sixteen, static_cast<std::uint16_t>((v - 128) * 256));
        }
    }
    WavSpec s16;
    s16.data = sixteen;
    WriteFile(source, BuildWav(s16));
    ConvertWavToMp3();
    std::vector<std::uint8_t> expected = testmp3::ReadFile(target);

    WavSpec s8;
    s8.bits = 8;
    s8.data = eight;
    WriteFile(source, BuildWav(s8));
    ConvertWavToMp3();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(testmp3::ReadFile(target), expected);
    EXPECT_EQ(Mp3Encoder.ConvertChunkBytes, 88200u - 38u * 2304);  // source bytes, one per sample
}

// Sources that cannot be encoded are refused before any target exists.
struct RefusedCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    const char* says;
};

class RefusedSource : public ConvertTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSource, GetsAMessageAndNoTarget) {
    WriteFile(source, GetParam().file());
    ConvertWavToMp3();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(source), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(GetParam().says), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Transport.Converting);
    EXPECT_EQ(pumps, 0);
    ExpectReleased();
}

WavSpec Spec(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    WavSpec s;
    s.formatTag = tag;
    s.channels = channels;
    s.bits = bits;
    s.data.assign(4800, 0x11);
    return s;
}

// The extensible form: 22 more bytes, the sub-format's first two bytes name the sample kind.
WavSpec Extensible(std::uint16_t subFormat, std::uint16_t bits) {
    WavSpec s = Spec(0xFFFE, 2, bits);
    s.fmtExtra = {22, 0, static_cast<std::uint8_t>(bits), 0, 3, 0, 0, 0};
    Put16(s.fmtExtra, subFormat);
    s.fmtExtra.resize(24, 0);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RefusedSource,
    testing::Values(
        RefusedCase{"Float", [] { return BuildWav(Spec(3, 2, 32)); }, "32-bit floating-point"},
        RefusedCase{"TwentyFourBit", [] { return BuildWav(Spec(1, 2, 24)); }, "24-bit PCM"},
        RefusedCase{"ThirtyTwoBit", [] { return BuildWav(Spec(1, 1, 32)); }, "32-bit PCM"},
        RefusedCase{"SixChannels", [] { return BuildWav(Spec(1, 6, 16)); }, "6 channels"},
        RefusedCase{"Compressed", [] { return BuildWav(Spec(0x55, 2, 0)); }, "0x0055"},
        RefusedCase{"ExtensibleFloat", [] { return BuildWav(Extensible(3, 32)); },
                    "floating-point"},
        RefusedCase{"NoDataChunk",
                    [] {
                        WavSpec s = Spec(1, 2, 16);
                        s.withData = false;
                        return BuildWav(s);
                    },
                    "no data chunk"},
        RefusedCase{
            "NotAWavFile",
            [] { return std::vector<std::uint8_t>{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0}; },
            "not a WAV file"},
        RefusedCase{"EmptyFile", [] { return std::vector<std::uint8_t>{}; }, "not a WAV file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, ExtensiblePcmIsAccepted) {
    WavSpec s = Extensible(1, 16);
    s.data = Pcm16(22050, 2, TwoTones);
    WriteFile(source, BuildWav(s));
    ConvertWavToMp3();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(testmp3::Decode(testmp3::ReadFile(target)).ok);
}

TEST_F(ConvertTest, SourceThatCannotBeOpenedLeavesNoTarget) {
    ConvertWavToMp3();  // take.wav was never written
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(source), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(ENOENT)), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Transport.Converting);
    ExpectReleased();
}

TEST_F(ConvertTest, TargetThatCannotBeCreatedIsReported) {
    WriteStereoSource(kStereoChunkBytes * 3);
    target = Path("no-such-folder/take.mp3");
    Selection.ConvertTarget = target;
    ConvertWavToMp3();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(target), std::string::npos) << messages[0];
    EXPECT_EQ(pumps, 0);
    ExpectReleased();
}

TEST_F(ConvertTest, EncoderRefusalWritesNothing) {
    Settings.BitRate = 100;
    WriteStereoSource(kStereoChunkBytes * 3);
    ConvertWavToMp3();
    EXPECT_EQ(messages, std::vector<std::string>{"BE_ERR code-2"});
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Transport.Converting);
    ExpectReleased();
}

// A source cut short while it is read: everything is released and the half-written target goes.
TEST_F(ConvertTest, ReadErrorGivesUpAndDeletesTheTarget) {
    WriteStereoSource(kStereoChunkBytes * 10);
    pumpHook = [this] {
        if (pumps == 3) std::filesystem::resize_file(source, 44 + kStereoChunkBytes * 2 + 10);
    };
    ConvertWavToMp3();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(source), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Transport.Converting);
    ExpectReleased();
}

// The target named relative to the folder; the user opens another folder, which holds a file of
// the same name, while the conversion runs. Giving up removes the conversion's own target only.
TEST_F(ConvertTest, GivingUpAfterAFolderChangeRemovesOnlyItsOwnTarget) {
    const std::filesystem::path start = std::filesystem::current_path();
    struct BackToStart {
        std::filesystem::path dir;
        ~BackToStart() { std::filesystem::current_path(dir); }
    } back{start};
    const std::string other = Path("other");
    std::filesystem::create_directory(other);
    WriteFile(other + "/take.mp3", {'k', 'e', 'e', 'p'});
    WriteStereoSource(kStereoChunkBytes * 10);
    std::filesystem::current_path(dir);
    Selection.ConvertTarget = "take.mp3";
    pumpHook = [&] {
        if (pumps == 3) {
            std::filesystem::current_path(other);  // the folder follows the user's choice
            std::filesystem::resize_file(source, 44 + kStereoChunkBytes * 2 + 10);
        }
    };

    ConvertWavToMp3();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(source), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(testmp3::ReadFile(other + "/take.mp3"),
              (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    ExpectReleased();
}

// The target removed while the conversion runs (by the folder scan, which deletes small MP3
// files, or by another conversion's caller): it gives up at the next write with a message naming
// the file, releases everything, and leaves alone whatever has that name now.
TEST_F(ConvertTest, RemovedTargetGivesUpAndLeavesTheNameAlone) {
    struct Case {
        const char* name;
        int atPump;
        bool newFileOfThatName;
    };
    for (Case c : {Case{"before the first output", 1, false}, Case{"midway", 4, false},
                   Case{"replaced by another file", 4, true}}) {
        SCOPED_TRACE(c.name);
        messages.clear();
        pumps = 0;
        WriteStereoSource(kStereoChunkBytes * 10);
        pumpHook = [&] {
            if (pumps != c.atPump) return;
            std::filesystem::remove(target);
            if (c.newFileOfThatName) WriteFile(target, {'n', 'e', 'w'});
        };

        ConvertWavToMp3();

        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("\"" + target + "\" has been removed"), std::string::npos)
            << messages[0];
        EXPECT_EQ(pumps, c.atPump);
        EXPECT_TRUE(Transport.Converting);
        if (c.newFileOfThatName) {
            EXPECT_EQ(testmp3::ReadFile(target), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
            std::filesystem::remove(target);
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
        ExpectReleased();
    }
}

TEST_F(ConvertTest, WriteErrorGivesUpAndDeletesTheTarget) {
    WriteStereoSource(kStereoChunkBytes * 200);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 3000;  // the target fills up after a few chunks
    setrlimit(RLIMIT_FSIZE, &small);
    ConvertWavToMp3();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(target), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EFBIG)), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_LT(pumps, 200);
    ExpectReleased();
}

// One encoder state: neither a second conversion nor an MP3 recording starts inside a running
// conversion's message pump, and the running conversion is not disturbed.
TEST_F(ConvertTest, NothingElseStartsWhileConverting) {
    WriteStereoSource(kStereoChunkBytes * 10);
    std::vector<std::uint8_t> alone;
    ConvertWavToMp3();
    alone = testmp3::ReadFile(target);

    pumps = 0;
    pumpHook = [this] {
        if (pumps == 2) ConvertWavToMp3();
        if (pumps == 3) {
            std::string saved = Selection.CurrentFile;
            Selection.CurrentFile = Path("record001.mp3");
            StartMp3Recording();
            Selection.CurrentFile = saved;
        }
    };
    ConvertWavToMp3();

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("converted to MP3 already"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("conversion"), std::string::npos) << messages[1];
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("record001.mp3")));
    EXPECT_EQ(pumps, 10);
    EXPECT_EQ(testmp3::ReadFile(target), alone);
    ExpectReleased();

    // Once the conversion is over, a recording starts.
    messages.clear();
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
