// Monitoring and WAV recordings on the private sound server: a known signal played into its null
// sink comes back through the sink's monitor (device 0), is shown by the meters and written to
// files that libsndfile and sox read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/support/environment.h"
#include "tests/support/signals.h"
#include "tests/support/system_calls.h"
#include "tests/support/winmm.h"

namespace wrecord_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPlayRate = 44100;

class SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        ResetSharedState();
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            return mrOk;
                        }});
        CreateMeterCharts(nullptr);
        LayoutCharts();
        Settings.Wav = true;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        folder = std::filesystem::temp_directory_path() /
                 ("wrecord-stack-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ListCaptureDevices();
        OpenMonitor();
        ASSERT_TRUE(Capture.DeviceOpen) << (messages.empty() ? "" : messages[0]);
        // An idle null sink renders in long blocks: the monitor's first audio can take two
        // seconds to come. The tests' clocks start once it flows.
        for (auto give_up = Clock::now() + 5s; Capture.CurrentBuffer < 0;) {
            ASSERT_LT(Clock::now(), give_up) << "the monitor sends nothing";
            std::this_thread::sleep_for(100ms);
            PollCapture();
        }
    }
    void TearDown() override {
        CloseCaptureDevice();
        WavWriter.WavStream.reset();
        dialogs.reset();
        DestroyMeterCharts();
        ResetSharedState();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Polls every 100 ms, as the recording timer does, while the player runs and for a little
    // longer; each poll hands its moment to probe.
    template <typename Probe>
    void PollWhilePlaying(testwinmm::Player& player, std::chrono::milliseconds after, Probe probe) {
        auto next = Clock::now();
        auto stop_at = Clock::time_point::max();
        for (auto give_up = Clock::now() + 20s; Clock::now() < give_up;) {
            next += 100ms;
            std::this_thread::sleep_until(next);
            PollCapture();
            probe();
            if (stop_at == Clock::time_point::max() && !player.Playing()) {
                stop_at = Clock::now() + after;
            }
            if (Clock::now() >= stop_at) return;
        }
        ADD_FAILURE() << "the player did not finish";
    }

    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    std::filesystem::path folder;
};

std::vector<std::int16_t> Silence(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * kPlayRate) * 2, 0);
}

void Append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::int16_t> Tone(double seconds, double hz, double amplitude) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kPlayRate) * 2);
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        double v = amplitude * std::sin(2 * std::numbers::pi * hz * f / kPlayRate);
        s[2 * f] = s[2 * f + 1] = static_cast<std::int16_t>(std::nearbyint(v * 32767));
    }
    return s;
}

// Pseudo-random stereo samples: every few frames occur once, so the match is unambiguous.
std::vector<std::int16_t> Noise(double seconds) {
    return testsignals::Noise(static_cast<std::size_t>(seconds * kPlayRate), 0x2468ACE1);
}

// A half-scale chirp from 300 Hz to 3 kHz on both channels: its frequency at each moment says
// where in the signal a stretch of the recording comes from.
constexpr double kChirpSeconds = 2.5;
constexpr double kChirpLow = 300, kChirpHigh = 3000;
double ChirpHz(double t) {
    return kChirpLow + (kChirpHigh - kChirpLow) * t / kChirpSeconds;
}
std::vector<std::int16_t> Chirp() {
    std::vector<std::int16_t> s(static_cast<std::size_t>(kChirpSeconds * kPlayRate) * 2);
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        double t = static_cast<double>(f) / kPlayRate;
        double phase = 2 * std::numbers::pi *
                       (kChirpLow * t + (kChirpHigh - kChirpLow) * t * t / (2 * kChirpSeconds));
        s[2 * f] = s[2 * f + 1] =
            static_cast<std::int16_t>(std::nearbyint(0.5 * 32767 * std::sin(phase)));
    }
    return s;
}

TEST_F(SoundServer, MonitoringFollowsAToneAsItStartsAndStops) {
    std::vector<std::int16_t> played = Silence(0.8);
    Append(played, Tone(3.0, 1000, 0.5));
    Append(played, Silence(0.3));
    testwinmm::Player player(played, kPlayRate, 2);
    ASSERT_TRUE(player.Started());

    struct Sample {
        int peakLeft, peakRight, level, newest, loudest;
    };
    std::vector<Sample> seen;
    PollWhilePlaying(player, 1500ms, [&] {
        int loudest = 0;
        for (int i = 1; i <= Meter.StreamChartWidth; ++i) {
            loudest = std::max(loudest, Meter.LevelHistoryLeft[i]);
        }
        seen.push_back(
            {Meter.PeakLeft, Meter.PeakRight, Meter.LevelLeft, Meter.LevelHistoryLeft[1], loudest});
    });
    // The server decides when the sink starts playing; the tone is found where it shows.
    auto loud = [](const Sample& s) { return s.peakLeft > 15000; };
    const auto first = std::find_if(seen.begin(), seen.end(), loud);
    ASSERT_NE(first, seen.end()) << "the tone never showed";
    const auto last = std::find_if(seen.rbegin(), seen.rend(), loud).base() - 1;
    ASSERT_GT(first - seen.begin(), 3) << "no quiet polls before the tone";
    ASSERT_GT(seen.end() - last, 12) << "no quiet second after the tone";
    // Three seconds of 100 ms blocks; the first and the last can hold part of the tone.
    EXPECT_NEAR(last - first + 1, 30, 2);
    for (auto s = seen.begin(); s != first; ++s) {
        EXPECT_LT(s->peakLeft, 200);
        EXPECT_EQ(s->level, 0);
    }
    // Bars mode: a half-scale peak gives round(16383 × 140 / 65534) = 35 pixels.
    for (auto s = first + 1; s < last; ++s) {
        EXPECT_NEAR(s->peakLeft, 16383, 300);
        EXPECT_NEAR(s->peakRight, 16383, 300);
        EXPECT_NEAR(s->level, 35, 1);
        EXPECT_EQ(s->newest, s->level);
    }
    // After the tone the level falls by a fifth per block (a poll that finds no new block
    // leaves it), and the history moves on.
    for (auto s = last + 2; s != seen.end(); ++s) {
        EXPECT_LT(s->peakLeft, 200);
        EXPECT_LE(s->level, (s - 1)->level);
    }
    EXPECT_LE(seen.back().level, 3);
    EXPECT_LE(seen.back().newest, 3);
    EXPECT_GE(seen.back().loudest, 34);
    EXPECT_EQ(GraphUi.Series1->Count(), Meter.StreamChartWidth);
    EXPECT_EQ(GraphUi.Series3->Count(), 275);
    EXPECT_TRUE(messages.empty());
}

// A source that hands its audio over in blocks of seconds, and a new stream some seconds ahead:
// what finds no queued buffer waits in the device, so 10 s recorded hold at least those 10 s of
// the sine, without a splice.
TEST_F(SoundServer, ASourceDeliveringInLargeBlocksLosesNothing) {
    CloseCaptureDevice();
    testwinmm::SineSource sine(44100, 441);  // 44.1 periods a buffer: a lost buffer shows
    ASSERT_TRUE(sine.Loaded());
    for (auto give_up = Clock::now() + 5s;; std::this_thread::sleep_for(50ms)) {
        WAVEINCAPSA caps{};
        waveInGetDevCapsA(0, &caps, sizeof caps);
        if (std::string(caps.szPname) == testwinmm::SineSource::kDescription) break;
        ASSERT_LT(Clock::now(), give_up) << "the sine source did not become device 0";
    }
    OpenMonitor();  // the transport's steps: device 0 read again, then the recording format
    CloseCaptureDevice();
    OpenCaptureDevice();
    const std::string path = (folder / "record001.wav").string();
    Selection.CurrentFile = path;
    StartWavRecording();
    ASSERT_TRUE(Transport.Recording);
    const auto start = Clock::now();
    for (auto tick = start + 100ms; tick <= start + 10s; tick += 100ms) {
        std::this_thread::sleep_until(tick);
        PollCapture();
    }
    StopWavRecording();
    const double recorded = std::chrono::duration<double>(Clock::now() - start).count();
    CloseCaptureDevice();
    EXPECT_TRUE(messages.empty());

    const SoundFileInfo info = ReadSoundFile(path);
    ASSERT_EQ(info.channels, 2);
    EXPECT_GE(static_cast<double>(info.frames), (recorded - 0.1) * 44100)
        << "recorded " << recorded << " s";
    std::vector<std::int16_t> left(info.samples.size() / 2);
    for (std::size_t f = 0; f < left.size(); ++f) left[f] = info.samples[2 * f];
    EXPECT_EQ(testsignals::SineSplices(left, 44100, 441), std::vector<double>{});
}

struct StackCase {
    const char* name;
    std::int32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
    bool exact;  // the server converts nothing: the file holds the played samples
};

class SoundServerRecording : public SoundServer, public ::testing::WithParamInterface<StackCase> {};

double SampleAt(const std::vector<std::uint8_t>& b, std::size_t frame, int channel, int bits,
                int channels) {
    const std::size_t at = 44 + (frame * channels + channel) * (bits / 8);
    return bits == 8 ? (b[at] - 128) / 128.0
                     : static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)) / 32768.0;
}

TEST_P(SoundServerRecording, WritesTheSignalIntoAFileThatReadersAccept) {
    const StackCase& c = GetParam();
    Settings.SamplesPerSecond = c.rate;
    Settings.BitsPerSample = c.bits;
    Settings.Channels = c.channels;
    const std::string path = (folder / "record001.wav").string();
    const auto signal = c.exact ? Noise(2.5) : Chirp();

    // The player keeps the sink running while the device is reopened in the recording format.
    std::vector<std::int16_t> played = Silence(1.0);
    Append(played, signal);
    Append(played, Silence(0.5));
    testwinmm::Player player(played, kPlayRate, 2);
    ASSERT_TRUE(player.Started());
    std::this_thread::sleep_for(300ms);
    CloseCaptureDevice();
    OpenCaptureDevice();
    Selection.CurrentFile = path;
    StartWavRecording();
    ASSERT_TRUE(Transport.Recording);
    // The recorded time runs from the first captured sample: the first buffer seen full ends
    // about 100 ms after it began, up to a poll's interval before the poll saw it.
    auto first_sample = Clock::time_point::max();
    PollWhilePlaying(player, 300ms, [&] {
        if (first_sample == Clock::time_point::max() && Capture.CurrentBuffer >= 0) {
            first_sample = Clock::now() - 150ms;
        }
    });
    ASSERT_NE(first_sample, Clock::time_point::max()) << "nothing was captured";
    const double elapsed = std::chrono::duration<double>(Clock::now() - first_sample).count();
    const std::int32_t bufferFrames = Capture.BufferSamples;
    StopWavRecording();
    CloseCaptureDevice();
    OpenMonitor();
    ASSERT_FALSE(Transport.Recording);
    EXPECT_TRUE(messages.empty());

    const auto bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 44u);
    const std::uint16_t align = c.channels * c.bits / 8;
    const std::uint32_t data = Le32(bytes, 40);
    EXPECT_EQ(bytes.size(), data + 44);
    EXPECT_EQ(Le32(bytes, 4), data + 36);
    EXPECT_EQ(Le16(bytes, 22), c.channels);
    EXPECT_EQ(Le32(bytes, 24), static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(Le32(bytes, 28), static_cast<std::uint32_t>(c.rate * align));
    EXPECT_EQ(Le16(bytes, 32), align);
    EXPECT_EQ(Le16(bytes, 34), c.bits);
    EXPECT_EQ(data % (bufferFrames * align), 0u) << "whole buffers";
    const std::size_t frames = data / align;

    // The length is the time recorded, to within one buffer.
    EXPECT_NEAR(static_cast<double>(frames), elapsed * c.rate, bufferFrames)
        << "recorded " << elapsed << " s";

    SoundFileInfo info = ReadSoundFile(path);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(frames));
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    int status = -1;
    std::string sox = testwinmm::Run({"sox", "--i", "-r", "-c", "-b", path}, &status);
    EXPECT_EQ(status, 0) << sox;
    std::string samples = testwinmm::Run({"sox", "--i", "-s", path}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::stoul(samples), frames);
    std::string stat = testwinmm::Run({"sox", path, "-n", "stat"}, &status);
    EXPECT_EQ(status, 0) << stat;

    // Where the signal begins: the first sample off the silence (the noise has no zero
    // sample), or clearly above it after a conversion.
    const double threshold = c.exact ? 0 : 0.02;
    std::size_t onset = 0;
    while (onset < frames && std::abs(SampleAt(bytes, onset, 0, c.bits, c.channels)) <= threshold) {
        ++onset;
    }
    ASSERT_LT(onset, frames) << "nothing came through";

    if (c.exact) {
        const std::size_t length = signal.size() / 2;
        ASSERT_LE(onset + length, frames) << "the recording ends inside the signal";
        std::size_t mismatches = 0;
        for (std::size_t f = 0; f < length; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                const std::size_t at = 44 + ((onset + f) * 2 + ch) * 2;
                auto v = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
                if (v != signal[2 * f + ch]) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        return;
    }

    // Converted formats: each 100 ms of the chirp has the frequency of its moment, so no
    // stretch is lost, repeated or out of place.
    const std::size_t stretch = c.rate / 10;
    int checked = 0;
    for (std::size_t s0 = onset + stretch / 2;
         s0 + stretch <= onset + kChirpSeconds * c.rate - stretch; s0 += stretch) {
        for (int ch = 0; ch < c.channels; ++ch) {
            int crossings = 0;
            double prev = SampleAt(bytes, s0, ch, c.bits, c.channels);
            double peak = 0;
            for (std::size_t i = s0 + 1; i < s0 + stretch; ++i) {
                double v = SampleAt(bytes, i, ch, c.bits, c.channels);
                if ((prev < 0) != (v < 0)) ++crossings;
                peak = std::max(peak, std::abs(v));
                prev = v;
            }
            const double t = (s0 - onset + stretch / 2.0) / c.rate;
            const double hz = crossings / 2.0 / 0.1;
            EXPECT_NEAR(hz, ChirpHz(t), 0.05 * ChirpHz(t) + 10) << "at " << t << " s";
            EXPECT_NEAR(peak, 0.5, 0.06) << "at " << t << " s";
            ++checked;
        }
    }
    EXPECT_GE(checked, 20 * c.channels);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundServerRecording,
                         ::testing::Values(StackCase{"Rate44100Stereo16", 44100, 16, 2, true},
                                           StackCase{"Rate11025Mono8", 11025, 8, 1, false},
                                           StackCase{"Rate96000Stereo16", 96000, 16, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wrecord_test
