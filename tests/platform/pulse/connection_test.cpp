// Capture and playback over the one sound-server connection of a process: whichever backend
// comes first, the other finds the server ready and its device list read, and a capture hears
// a playback of the same process while both backends' calls and callbacks share the one loop.
// Each case runs in its own process, so the connection is made afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/winmm/mmsystem.h"
#include "tests/support/bass.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/wave_format.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kAlign = 4;
constexpr std::size_t kSkip = kRate / 20 * kAlign;  // 50 ms

// The capture side is ready: the sink's monitor is device 0 and opens.
void ExpectCaptureWorks() {
    ASSERT_GE(waveInGetNumDevs(), 1u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Monitor of Zembrel-Test-Sink");
    HWAVEIN h = nullptr;
    WAVEFORMATEX f = testwinmm::Pcm(kRate, 2, 16);
    ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

// The playback side is ready: the output and the recording inputs answer.
void ExpectPlaybackWorks() {
    ASSERT_EQ(BASS_RecordInit(0), -1);
    EXPECT_NE(BASS_RecordGetInput(0), 0xFFFFFFFFu);
    BASS_RecordFree();
}

class JoinOrder : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { REQUIRE_SOUND_SERVER(); }
    void TearDown() override { BASS_Free(); }
};

// The second backend meets a connection that is ready already: it must still read its device
// list before its first call answers.
TEST_P(JoinOrder, TheSecondBackendFindsTheServerReadyAtItsFirstCall) {
    const bool captureFirst = GetParam();
    if (captureFirst) {
        ASSERT_GE(waveInGetNumDevs(), 1u);
        ASSERT_EQ(BASS_Init(-1, kRate, 0, nullptr, nullptr), -1);
    } else {
        ASSERT_EQ(BASS_Init(-1, kRate, 0, nullptr, nullptr), -1);
        ASSERT_GE(waveInGetNumDevs(), 1u) << "the first call answers with the list read";
    }
    ExpectCaptureWorks();
    ExpectPlaybackWorks();
}

INSTANTIATE_TEST_SUITE_P(Backends, JoinOrder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CaptureFirst" : "PlaybackFirst";
                         });

// A file played through the audio library comes back sample for sample through a wave-input
// handle on the sink's monitor, while the window side keeps asking both for their state: the
// playback's writes and the capture's reads run on the same loop as those calls.
TEST(OneConnection, ACaptureHearsAPlaybackOfTheSameProcess) {
    REQUIRE_SOUND_SERVER();
    testfiles::TempDir dir;
    const Bytes pcm = testbass::Pattern(2, 16, kRate / 2);  // half a second
    const std::string path = dir / "played.wav";
    testbass::WriteBytes(path, testbass::WavFile(kRate, 2, 16, pcm));

    HWAVEIN h = nullptr;
    WAVEFORMATEX f = testwinmm::Pcm(kRate, 2, 16);
    ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
    constexpr std::size_t kBufferBytes = kRate * kAlign / 10;  // a tenth of a second each
    std::vector<Bytes> memory(40, Bytes(kBufferBytes));
    std::vector<WAVEHDR> headers(memory.size());
    for (std::size_t i = 0; i < memory.size(); ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<LPSTR>(memory[i].data());
        headers[i].dwBufferLength = static_cast<DWORD>(kBufferBytes);
        ASSERT_EQ(waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // Once the monitor delivers, the null sink renders in small blocks, as a device does. A
    // buffer is the device's until its recorded bytes reach its length.
    auto firstFull = [&] { return headers[0].dwBytesRecorded.load() == kBufferBytes; };
    for (auto end = Clock::now() + 5s; Clock::now() < end && !firstFull();) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(firstFull()) << "the monitor delivers nothing";

    ASSERT_EQ(BASS_Init(-1, kRate, 0, nullptr, nullptr), -1);
    BASS_SetVolume(100);
    HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelPlay(stream, -1), -1);

    // Both sides asked in turn until the playback has ended and a little more was captured.
    bool ended = false;
    auto endedAt = Clock::now();
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
        BASS_ChannelGetPosition(stream);
        if (!ended && BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED) {
            ended = true;
            endedAt = Clock::now();
        }
        waveInGetNumDevs();
        if (ended && Clock::now() - endedAt > 300ms) break;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(ended) << "the playback ends";
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);

    Bytes captured;
    for (const WAVEHDR& header : headers) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(header.lpData);
        captured.insert(captured.end(), data, data + header.dwBytesRecorded.load());
    }
    for (auto& header : headers) waveInUnprepareHeader(h, &header, sizeof(WAVEHDR));
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    BASS_StreamFree(stream);
    BASS_Free();

    // The null sink may swallow the first milliseconds of a new playback: from 50 ms on, the
    // file is in the capture unchanged.
    const Bytes rest(pcm.begin() + kSkip, pcm.end());
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i + rest.size() <= captured.size() && at == std::string::npos;
         i += kAlign) {
        if (std::memcmp(captured.data() + i, rest.data(), rest.size()) == 0) at = i;
    }
    EXPECT_NE(at, std::string::npos) << "the file, behind its first 50 ms, is not in the capture";
}

}  // namespace
