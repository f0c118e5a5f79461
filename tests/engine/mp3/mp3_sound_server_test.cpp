// A live MP3 recording through the private sound server: the tone played into its null sink is
// what the recording holds, for as long as it ran.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/MP3Record.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "tests/engine/mp3/mp3_fixture.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/mp3.h"
#include "tests/support/signals.h"
#include "tests/support/system_calls.h"
#include "tests/support/winmm.h"

namespace {

using namespace std::chrono_literals;

// A live MP3 recording on the private server at 192 kbit/s joint stereo into a folder of the
// test's own, with the message boxes' texts kept.
class Mp3SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        ResetSharedState();
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            return mrOk;
                        }});
        dir = tmp.path();
        Settings.MP3 = true;
        Settings.BitRate = 192;
        Settings.Mode = 1;
        Settings.MinBitRate = 32;
        Settings.MaxBitRate = 320;
    }
    void TearDown() override {
        dialogs.reset();
        ResetSharedState();
    }

    testfiles::TempDir tmp;
    std::string dir;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
};

TEST_F(Mp3SoundServer, TenSecondRecordingDecodesToTenSecondsOfThePlayedTone) {
    ASSERT_GT(waveInGetNumDevs(), 0u);

    // More tone than the recording needs, so that the sink plays all the while.
    std::vector<std::uint8_t> bytes = mp3fixture::Pcm16(44100 * 14, 2, mp3fixture::TwoTones);
    std::vector<std::int16_t> tone(bytes.size() / 2);
    std::memcpy(tone.data(), bytes.data(), bytes.size());
    testwinmm::Player player(tone, 44100, 2);
    ASSERT_TRUE(player.Started());
    // Monitoring's handle on the same device, kept open throughout; the recording starts once
    // the tone reaches it (the idle sink sends nothing).
    HWAVEIN monitor = nullptr;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    ASSERT_EQ(waveInOpen(&monitor, 0, &format, 0, 0, 0), MMSYSERR_NOERROR);
    std::vector<std::int16_t> block(4410 * 2);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(block.data());
    header.dwBufferLength = static_cast<DWORD>(block.size() * 2);
    waveInPrepareHeader(monitor, &header, 32);
    waveInAddBuffer(monitor, &header, 32);
    waveInStart(monitor);
    // The block is read only once it has come back full; while queued it is the device's.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
        if (header.dwBytesRecorded != header.dwBufferLength) continue;
        heard = testmp3::Rms(block) >= 4000;
        if (!heard) {
            header.dwBytesRecorded = 0;
            waveInAddBuffer(monitor, &header, 32);
        }
    }
    ASSERT_TRUE(heard) << "the tone never reached the sink's monitor";

    Selection.CurrentFile = dir + "/record001.mp3";
    StartMp3Recording();
    ASSERT_TRUE(Transport.Recording);
    ASSERT_TRUE(Mp3Capture.Mp3DeviceOpen);
    // The recording timer: a poll every 100 ms for 10 s.
    const auto start = std::chrono::steady_clock::now();
    for (auto tick = start + 100ms; tick <= start + 10s; tick += 100ms) {
        std::this_thread::sleep_until(tick);
        PollMp3Recording();
    }
    StopMp3Recording();
    waveInReset(monitor);
    waveInUnprepareHeader(monitor, &header, 32);
    waveInClose(monitor);
    EXPECT_TRUE(messages.empty());

    std::vector<std::uint8_t> mp3 = testmp3::ReadFile(Selection.CurrentFile);
    EXPECT_TRUE(testmp3::WalkFrames(mp3).complete);
    testmp3::Decoded d = testmp3::Decode(mp3);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(static_cast<double>(d.Frames()) / d.rate, 10.0, 0.2);
    std::vector<std::int16_t> left = d.Channel(0), right = d.Channel(1);
    ASSERT_GT(left.size(), 9u * 44100);
    for (std::size_t second = 1; second < 9; ++second) {
        SCOPED_TRACE("second " + std::to_string(second));
        std::vector<std::int16_t> l(left.begin() + second * 44100,
                                    left.begin() + (second + 1) * 44100);
        std::vector<std::int16_t> r(right.begin() + second * 44100,
                                    right.begin() + (second + 1) * 44100);
        EXPECT_NEAR(testmp3::ToneFrequency(l, 44100), 440, 2);
        EXPECT_NEAR(testmp3::ToneFrequency(r, 44100), 660, 2);
        EXPECT_NEAR(testmp3::Rms(l), 12000 / std::numbers::sqrt2, 1500);
    }
    ResetSharedState();
}

// A source that hands its audio over in blocks of seconds, and a new stream some seconds ahead:
// the encoder's ring holds only 1.04 s, and what finds no queued buffer waits in the device, so
// 10 s recorded decode to at least those 10 s of the sine, without a splice.
TEST_F(Mp3SoundServer, ASourceDeliveringInLargeBlocksLosesNothing) {
    testwinmm::SineSource sine(44100, 441);  // 11.52 periods a chunk: a lost chunk shows
    ASSERT_TRUE(sine.Loaded());
    for (auto give_up = std::chrono::steady_clock::now() + 5s;; std::this_thread::sleep_for(50ms)) {
        WAVEINCAPSA caps{};
        waveInGetDevCapsA(0, &caps, sizeof caps);
        if (std::string(caps.szPname) == testwinmm::SineSource::kDescription) break;
        ASSERT_LT(std::chrono::steady_clock::now(), give_up)
            << "the sine source did not become device 0";
    }

    Selection.CurrentFile = dir + "/record001.mp3";
    StartMp3Recording();
    ASSERT_TRUE(Transport.Recording);
    ASSERT_TRUE(Mp3Capture.Mp3DeviceOpen);
    const auto start = std::chrono::steady_clock::now();
    for (auto tick = start + 100ms; tick <= start + 10s; tick += 100ms) {
        std::this_thread::sleep_until(tick);
        PollMp3Recording();
    }
    StopMp3Recording();
    const double recorded =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(messages.empty());

    testmp3::Decoded d = testmp3::Decode(testmp3::ReadFile(Selection.CurrentFile));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_GE(static_cast<double>(d.Frames()) / d.rate, recorded - 0.1)
        << "recorded " << recorded << " s";
    EXPECT_EQ(testsignals::SineSplices(d.Channel(0), 44100, 441), std::vector<double>{});
    ResetSharedState();
}

}  // namespace
