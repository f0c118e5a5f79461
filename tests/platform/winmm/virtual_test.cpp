// The wave-input calls over the virtual devices: what the capture engine relies on.
#include "platform/winmm/virtual.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/winmm/backend.h"
#include "tests/support/wave_format.h"

namespace {

using testwinmm::Pcm;

using testwinmm::kAllFormats;

// A signal whose every sample names its frame and channel.
std::int16_t Ramp(std::uint64_t frame, int channel) {
    // The sum is cut to 16 bits through an unsigned type, so it wraps cleanly. Frame 100 on
    // channel 1 gives 300 + 20000 = 20300. Because 3 is odd, the values of one channel repeat only
    // after 65536 frames, so a shift of a few frames always shows.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame * 3 + channel * 20000));
}

// Reads one interleaved little-endian sample. Frame 99, channel 1 of a stereo buffer starts at
// byte (99 * 2 + 1) * 2 = 398. The bytes are taken as unsigned so that a low byte above 127 does
// not spread its sign into the high byte.
std::int16_t Sample16(const WAVEHDR& h, std::size_t frame, int channel, int channels) {
    const auto* p =
        reinterpret_cast<const std::uint8_t*>(h.lpData) + (frame * channels + channel) * 2;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

// One handle with its own buffers, set up and queued the way the capture engine does it.
struct Handle {
    HWAVEIN h = nullptr;
    WAVEFORMATEX format{};
    // The headers point into these blocks, and the device is given the addresses of the headers
    // themselves. Neither vector may be resized while a buffer is queued.
    std::vector<std::vector<char>> memory;
    std::vector<WAVEHDR> headers;

    // Leaves the headers neither prepared nor queued, so a test chooses its own order for that.
    // The result of waveInOpen goes back to the caller, which may be expecting a failure.
    MMRESULT Open(UINT device, WAVEFORMATEX f, int buffers, DWORD frames) {
        format = f;
        // For 100 frames of 16-bit stereo each block is 100 * 4 = 400 bytes. The filler is not
        // zero, so untouched memory differs from digital silence.
        memory.assign(buffers, std::vector<char>(frames * f.nBlockAlign, '\x55'));
        headers.assign(buffers, WAVEHDR{});
        for (int i = 0; i < buffers; ++i) {
            WAVEHDR& w = headers[i];
            w.lpData = memory[i].data();
            w.dwBufferLength = static_cast<DWORD>(memory[i].size());
            // A recognisable value per header, so that a test can check that the field comes back
            // as it was set.
            w.dwUser = 1000 + i;
        }
        return waveInOpen(&h, device, &format, 0, 0, 0);
    }
    // Prepare has to come first: waveInAddBuffer answers WAVERR_UNPREPARED for a header that was
    // never prepared. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void PrepareAndQueue(int i) {
        ASSERT_EQ(waveInPrepareHeader(h, &headers[i], kWaveHdrSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(h, &headers[i], kWaveHdrSize), MMSYSERR_NOERROR);
    }
    void QueueAll() {
        for (std::size_t i = 0; i < headers.size(); ++i) PrepareAndQueue(static_cast<int>(i));
    }
    // Compares the byte count alone, not the flags. The count stays 0 while a buffer is being
    // filled, and a reset may return a part count, which is not full either. Tests that queue a
    // header again set the count to 0 first, so that an old full count is not taken for a new one.
    bool Full(int i) const { return headers[i].dwBytesRecorded == headers[i].dwBufferLength; }
    // The reset must come first, because a header still in the queue makes both the unprepare and
    // the close answer WAVERR_STILLPLAYING. Headers that were never prepared go through the same
    // loop and are expected to succeed too. Clearing h turns a second call, such as the one from
    // the destructor after an explicit Close, into nothing.
    void Close() {
        if (h == nullptr) return;
        EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        for (auto& w : headers)
            EXPECT_EQ(waveInUnprepareHeader(h, &w, kWaveHdrSize), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
        h = nullptr;
    }
    // Runs before the vectors are destroyed, so the device has given up the buffers while their
    // memory still exists. For a handle local to a test it also runs before TearDown drops the
    // devices.
    ~Handle() { Close(); }
};

// Each test starts from an empty device list with one microphone added, so mic is index 0 and a
// second device gets index 1. Tests that remove or add devices rely on those numbers.
class VirtualWaveIn : public ::testing::Test {
  protected:
    void SetUp() override {
        winmm_virtual::Use();
        mic = winmm_virtual::AddDevice("Virtual Microphone", kAllFormats);
    }
    void TearDown() override { winmm_virtual::Use(); }
    UINT mic = 0;
};

TEST_F(VirtualWaveIn, FillsBuffersInQueueOrderAndMarksThemFullAtTheirLength) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), 4, 100), MMSYSERR_NOERROR);
    // Queue order differs from the order in memory.
    for (int i : {2, 0, 3, 1}) a.PrepareAndQueue(i);
    ASSERT_EQ(waveInStart(a.h), MMSYSERR_NOERROR);

    // Buffer 2 takes frames 0..99 and buffer 0 takes 100..199. Frames 200..249 lie in buffer 3,
    // which still reports 0 bytes.
    winmm_virtual::Deliver(mic, 250, Ramp);
    EXPECT_TRUE(a.Full(2));
    EXPECT_TRUE(a.Full(0));
    EXPECT_EQ(a.headers[3].dwBytesRecorded, 0u) << "a partly filled buffer is not shown as full";
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 0u);
    for (int f = 0; f < 100; ++f) {
        ASSERT_EQ(Sample16(a.headers[2], f, 0, 2), Ramp(f, 0));
        ASSERT_EQ(Sample16(a.headers[2], f, 1, 2), Ramp(f, 1));
        ASSERT_EQ(Sample16(a.headers[0], f, 1, 2), Ramp(100 + f, 1));
    }
    // The first 50 frames complete buffer 3 with 200..299. The other 50 go into buffer 1, which
    // therefore stays in the queue and reports nothing.
    winmm_virtual::Deliver(mic, 100, Ramp);
    EXPECT_TRUE(a.Full(3));
    EXPECT_EQ(Sample16(a.headers[3], 0, 0, 2), Ramp(200, 0));
    EXPECT_EQ(Sample16(a.headers[3], 99, 1, 2), Ramp(299, 1));
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 0u);

    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.headers[i].dwUser, DWORD_PTR(1000 + i));
    EXPECT_TRUE(a.headers[2].dwFlags & WHDR_DONE);
    EXPECT_FALSE(a.headers[2].dwFlags & WHDR_INQUEUE);
    EXPECT_TRUE(a.headers[1].dwFlags & WHDR_INQUEUE);
}

TEST_F(VirtualWaveIn, CapturesNothingBeforeStartAndStartWhileRunningKeepsTheStreamWhole) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 1, 16), 2, 100), MMSYSERR_NOERROR);
    a.QueueAll();
    winmm_virtual::Deliver(mic, 300, Ramp);  // frames 0..299 are lost: input not started
    EXPECT_EQ(a.headers[0].dwBytesRecorded, 0u);

    ASSERT_EQ(waveInStart(a.h), MMSYSERR_NOERROR);
    // Buffer 0 is left part full across the two extra starts. With the 140 frames after them the
    // total is exactly 200, the room in both buffers, so a start that dropped anything would leave
    // buffer 1 short.
    winmm_virtual::Deliver(mic, 60, Ramp);
    ASSERT_EQ(waveInStart(a.h), MMSYSERR_NOERROR);  // after every batch, also while running
    ASSERT_EQ(waveInStart(a.h), MMSYSERR_NOERROR);
    winmm_virtual::Deliver(mic, 140, Ramp);
    ASSERT_TRUE(a.Full(0));
    ASSERT_TRUE(a.Full(1));
    // The handle's clock counted the frames that came before the start.
    for (int f = 0; f < 100; ++f) {
        ASSERT_EQ(Sample16(a.headers[0], f, 0, 1), Ramp(300 + f, 0));
        ASSERT_EQ(Sample16(a.headers[1], f, 0, 1), Ramp(400 + f, 0));
    }
}

TEST_F(VirtualWaveIn, FramesWithNoBufferQueuedFillTheNextBuffersQueuedInOrder) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 1, 16), 1, 100), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    winmm_virtual::Deliver(mic, 150, Ramp);
    ASSERT_TRUE(a.Full(0));
    EXPECT_EQ(Sample16(a.headers[0], 99, 0, 1), Ramp(99, 0));
    // Requeued as the engine does: recorded bytes 0, a new user field, no new prepare. The 50
    // frames kept go in at once; the buffer is full once 50 more arrive.
    a.headers[0].dwBytesRecorded = 0;
    a.headers[0].dwUser = 7;
    ASSERT_EQ(waveInAddBuffer(a.h, &a.headers[0], kWaveHdrSize), MMSYSERR_NOERROR);
    EXPECT_FALSE(a.Full(0));
    // Fifty of these complete the buffer with frames 150..199. The other 10, frames 200..209, find
    // no buffer and are kept.
    winmm_virtual::Deliver(mic, 60, Ramp);
    ASSERT_TRUE(a.Full(0));
    for (int f = 0; f < 100; ++f) ASSERT_EQ(Sample16(a.headers[0], f, 0, 1), Ramp(100 + f, 0));
    EXPECT_EQ(a.headers[0].dwUser, 7u);
    // A buffer queued with a buffer's worth or more kept comes back full at once.
    winmm_virtual::Deliver(mic, 140, Ramp);
    // The 10 frames kept before and the 140 just delivered make 150, frames 200..349. The buffer
    // takes the oldest 100 of them.
    a.headers[0].dwBytesRecorded = 0;
    ASSERT_EQ(waveInAddBuffer(a.h, &a.headers[0], kWaveHdrSize), MMSYSERR_NOERROR);
    ASSERT_TRUE(a.Full(0));
    EXPECT_EQ(Sample16(a.headers[0], 0, 0, 1), Ramp(200, 0));
    EXPECT_EQ(Sample16(a.headers[0], 99, 0, 1), Ramp(299, 0));
}

// One surplus for InputStore. With a store of 4 s, keptFrom is whatever exceeds 4 s: 6 s delivered
// gives 2, 10 s gives 6, and anything up to 4 s gives 0.
struct StoreCase {
    const char* name;
    WAVEFORMATEX format;
    double seconds;   // delivered beyond the queued buffers
    int deliveries;   // in this many equal parts
    double keptFrom;  // seconds into the surplus where what is kept begins
};

// Takes SetUp and TearDown from the fixture, so every case runs on a fresh microphone.
class InputStore : public VirtualWaveIn, public ::testing::WithParamInterface<StoreCase> {};

// The store keeps the newest 4 s of what finds no buffer; the buffers queued afterwards get it
// in order, the new frames right behind.
TEST_P(InputStore, KeepsTheNewestSecondsAndHandsThemToTheNextBuffers) {
    const StoreCase& c = GetParam();
    const DWORD rate = c.format.nSamplesPerSec;
    const int channels = c.format.nChannels;
    const DWORD frames = rate / 10;  // buffers of 100 ms
    constexpr int kQueued = 10;
    Handle a;
    // The 60 spare buffers hold 6 s. The check needs at most 4 s of store, one buffer of live
    // signal and one more that must stay unfilled, which is 42 buffers.
    ASSERT_EQ(a.Open(mic, c.format, kQueued + 60, frames), MMSYSERR_NOERROR);
    for (int i = 0; i < kQueued; ++i) a.PrepareAndQueue(i);
    waveInStart(a.h);
    const auto surplus = static_cast<std::size_t>(c.seconds * rate);
    const std::size_t queued = std::size_t{kQueued} * frames;
    for (int k = 0; k < c.deliveries; ++k) {
        // The division drops a remainder, so the total must divide evenly by the number of
        // deliveries. The case in fifty parts has (22050 + 132300) / 50 = 3087 frames each time.
        winmm_virtual::Deliver(mic, (queued + surplus) / c.deliveries, Ramp);
    }
    for (int i = 0; i < kQueued; ++i) ASSERT_TRUE(a.Full(i));

    // This follows the store's constant, while keptFrom in the cases is written out by hand. A
    // change of the constant needs new keptFrom values as well.
    const std::size_t kept = std::min<std::size_t>(surplus, winmm::kInputStoreSeconds * rate);
    for (int i = kQueued; i < kQueued + 60; ++i) a.PrepareAndQueue(i);
    // Exactly one buffer's worth, so the live frames fill the buffer right after those filled from
    // the store. Any gap or repeat at the seam shows up as a wrong sample.
    winmm_virtual::Deliver(mic, frames, Ramp);  // the device runs on
    const std::size_t first = queued + static_cast<std::size_t>(c.keptFrom * rate);
    std::size_t checked = 0;
    // Whole buffers are checked, which works because the kept amount is a multiple of 100 ms in
    // every case. At six seconds that is 40 buffers from the store and one live.
    for (int i = kQueued; checked < kept + frames; ++i) {
        ASSERT_TRUE(a.Full(i)) << "buffer " << i;
        for (DWORD f = 0; f < frames; ++f, ++checked) {
            for (int ch = 0; ch < channels; ++ch) {
                ASSERT_EQ(Sample16(a.headers[i], f, ch, channels), Ramp(first + checked, ch))
                    << "frame " << checked << " of what was kept";
            }
        }
    }
    // The first buffer past the checked ones, 10 + 41 = 51 in the six-second cases. If it were
    // full, more would have been handed out than was kept and delivered.
    const int after = kQueued + static_cast<int>((kept + frames) / frames);
    EXPECT_FALSE(a.Full(after));
}

// The name in each case becomes part of the test name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Surpluses, InputStore,
    ::testing::Values(StoreCase{"ASecondAtOnce", Pcm(44100, 2, 16), 1, 1, 0},
                      StoreCase{"FourSecondsAtOnce", Pcm(44100, 2, 16), 4, 1, 0},
                      // The oldest 2 s go, in one delivery or in many.
                      StoreCase{"SixSecondsAtOnce", Pcm(44100, 2, 16), 6, 1, 2},
                      StoreCase{"SixSecondsInFiftyParts", Pcm(22050, 1, 16), 6, 50, 2},
                      StoreCase{"TenSecondsAtOnceMono", Pcm(22050, 1, 16), 10, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// What the store holds belongs to the handle until a reset: nothing from before reaches the
// buffers queued after it.
TEST_F(VirtualWaveIn, AResetEmptiesTheStore) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), 2, 100), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    winmm_virtual::Deliver(mic, 450, Ramp);  // 250 frames kept
    ASSERT_EQ(waveInReset(a.h), MMSYSERR_NOERROR);
    // Both headers came back full, so their counts are cleared before Full(0) is asked again
    // below.
    for (auto& w : a.headers) w.dwBytesRecorded = 0;
    a.QueueAll();
    EXPECT_FALSE(a.Full(0));
    winmm_virtual::Deliver(mic, 50, Ramp);  // dropped: stopped
    waveInStart(a.h);
    winmm_virtual::Deliver(mic, 100, Ramp);
    ASSERT_TRUE(a.Full(0));
    // The clock runs through the reset and through the stopped time: 450 + 50 = 500 is the first
    // frame after the new start.
    EXPECT_EQ(Sample16(a.headers[0], 0, 0, 2), Ramp(500, 0));
    EXPECT_FALSE(a.Full(1));
}

TEST_F(VirtualWaveIn, ResetReturnsEveryQueuedBufferWithWhatItHolds) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(22050, 2, 16), 5, 100), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    // Buffer 0 takes 100 frames and buffer 1 takes 30, which is 120 bytes at 4 bytes a frame.
    // Buffers 2 to 4 are still empty when the reset returns them.
    winmm_virtual::Deliver(mic, 130, Ramp);
    ASSERT_EQ(waveInReset(a.h), MMSYSERR_NOERROR);
    EXPECT_TRUE(a.Full(0));
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 30u * 4) << "the buffer being filled keeps its bytes";
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(a.headers[i].dwFlags & WHDR_INQUEUE) << i;
        EXPECT_TRUE(a.headers[i].dwFlags & WHDR_DONE) << i;
        EXPECT_EQ(a.headers[i].dwUser, DWORD_PTR(1000 + i));
        if (i >= 2) {
            EXPECT_EQ(a.headers[i].dwBytesRecorded, 0u);
        }
    }
    // Input is stopped: nothing more is written.
    std::vector<char> before = a.memory[2];
    winmm_virtual::Deliver(mic, 500, Ramp);
    EXPECT_EQ(a.memory[2], before);

    // A new recording after the reset: the headers are set up and prepared again (they still
    // are prepared), queued, and input starts again.
    for (int i = 0; i < 5; ++i) {
        a.headers[i].dwBytesRecorded = 0;
        a.headers[i].dwFlags = 0;
        a.PrepareAndQueue(i);
        // Preparing a header that is already in the queue has to succeed and leave it there, since
        // the next delivery must still fill it.
        EXPECT_EQ(waveInPrepareHeader(a.h, &a.headers[i], kWaveHdrSize), MMSYSERR_NOERROR);
    }
    waveInStart(a.h);
    winmm_virtual::Deliver(mic, 100, Ramp);
    EXPECT_TRUE(a.Full(0));
    // The 130 frames before the reset and the 500 delivered while stopped both count, so the new
    // recording begins at 630.
    EXPECT_EQ(Sample16(a.headers[0], 0, 0, 2), Ramp(630, 0));
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 0u);
}

TEST_F(VirtualWaveIn, PreparingAQueuedOrFullHeaderAgainChangesNothing) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), 2, 50), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    // Buffer 0 is full and buffer 1 holds 20 of its 50 frames, which gives the loop below one
    // header of each kind. The last 30 frames then complete buffer 1 only if the repeated prepare
    // left its progress alone.
    winmm_virtual::Deliver(mic, 70, Ramp);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(waveInPrepareHeader(a.h, &a.headers[i], kWaveHdrSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInPrepareHeader(a.h, &a.headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    winmm_virtual::Deliver(mic, 30, Ramp);
    ASSERT_TRUE(a.Full(0));
    ASSERT_TRUE(a.Full(1));
    EXPECT_EQ(Sample16(a.headers[1], 49, 1, 2), Ramp(99, 1));
}

TEST_F(VirtualWaveIn, TwoHandlesOnOneDeviceEachGetTheSignalInTheirOwnFormat) {
    // Both buffer lengths are 100 ms at their own rate, 4410 and 2205 frames, so one delivery in
    // milliseconds fills one buffer on each handle.
    Handle monitor, mp3;
    ASSERT_EQ(monitor.Open(mic, Pcm(44100, 2, 16), 2, 4410), MMSYSERR_NOERROR);
    ASSERT_EQ(mp3.Open(mic, Pcm(22050, 1, 8), 2, 2205), MMSYSERR_NOERROR);
    EXPECT_NE(monitor.h, mp3.h);
    EXPECT_EQ(winmm_virtual::OpenHandles(mic), 2);
    monitor.QueueAll();
    mp3.QueueAll();
    waveInStart(monitor.h);
    waveInStart(mp3.h);

    winmm_virtual::DeliverMs(mic, 100, Ramp);
    ASSERT_TRUE(monitor.Full(0));
    ASSERT_TRUE(mp3.Full(0));
    EXPECT_FALSE(monitor.Full(1));
    EXPECT_FALSE(mp3.Full(1));
    // The signal is asked for by the handle's own frame number, so frame f at 22050 Hz is Ramp(f,
    // 0) and not a sample picked from the faster handle.
    for (int f = 0; f < 2205; ++f) {
        auto u = static_cast<std::uint8_t>(mp3.headers[0].lpData[f]);
        // 8-bit PCM is unsigned with its middle at 128, so the high byte of the 16-bit sample is
        // moved up by 128. Ramp(100, 0) is 300, whose high byte 1 becomes 129.
        ASSERT_EQ(u, static_cast<std::uint8_t>((Ramp(f, 0) >> 8) + 128)) << f;
    }
    EXPECT_EQ(Sample16(monitor.headers[0], 4409, 1, 2), Ramp(4409, 1));

    mp3.Close();
    EXPECT_EQ(winmm_virtual::OpenHandles(mic), 1);
    // Closing one handle must not disturb the other: the monitor's second buffer gets the next 100
    // ms.
    winmm_virtual::DeliverMs(mic, 100, Ramp);
    EXPECT_TRUE(monitor.Full(1));
}

TEST_F(VirtualWaveIn, DeliveriesInMillisecondsKeepTheFractionalFrames) {
    Handle a;
    // The buffer is half a frame longer than 100 ms at 11025 Hz. It must still be open after 100
    // deliveries of one millisecond and be completed by the next.
    ASSERT_EQ(a.Open(mic, Pcm(11025, 1, 16), 1, 1103), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    for (int i = 0; i < 100; ++i) winmm_virtual::DeliverMs(mic, 1, Ramp);  // 1102.5 frames
    EXPECT_FALSE(a.Full(0));
    winmm_virtual::DeliverMs(mic, 1, Ramp);  // 101 ms: 1113 frames
    ASSERT_TRUE(a.Full(0));
    EXPECT_EQ(Sample16(a.headers[0], 1102, 0, 1), Ramp(1102, 0));
}

// The bytes taken since the open or the last reset, whether a buffer took them or the store;
// nothing before the start.
TEST_F(VirtualWaveIn, ThePositionCountsEveryByteTakenSinceTheLastReset) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(22050, 2, 16), 1, 100), MMSYSERR_NOERROR);
    // Uses EXPECT because a failed ASSERT returns without a value, which a lambda that returns the
    // position cannot do.
    auto position = [&] {
        MMTIME t{};
        t.wType = TIME_MS;  // answered in bytes all the same
        EXPECT_EQ(waveInGetPosition(a.h, &t, kMmTimeSize), MMSYSERR_NOERROR);
        EXPECT_EQ(t.wType, TIME_BYTES);
        return t.u.cb;
    };
    a.QueueAll();
    winmm_virtual::Deliver(mic, 50, Ramp);
    EXPECT_EQ(position(), 0u);
    waveInStart(a.h);
    winmm_virtual::Deliver(mic, 250, Ramp);  // 100 into the buffer, 150 into the store
    EXPECT_EQ(position(), 250u * 4);
    ASSERT_EQ(waveInReset(a.h), MMSYSERR_NOERROR);
    EXPECT_EQ(position(), 0u);
    winmm_virtual::Deliver(mic, 30, Ramp);
    EXPECT_EQ(position(), 0u);

    // A record one byte too short and a missing record are refused as parameters, while a null
    // handle has a code of its own even when the record is good.
    MMTIME t{};
    EXPECT_EQ(waveInGetPosition(a.h, &t, kMmTimeSize - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetPosition(a.h, nullptr, kMmTimeSize), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetPosition(nullptr, &t, kMmTimeSize), MMSYSERR_INVALHANDLE);
}

TEST_F(VirtualWaveIn, ARemovedSourceStopsFillingSaysItHasGoneAndStillResetsAndCloses) {
    UINT second = winmm_virtual::AddDevice("Line In", kAllFormats);
    ASSERT_EQ(second, 1u);
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), 3, 100), MMSYSERR_NOERROR);
    a.QueueAll();
    waveInStart(a.h);
    // Buffer 0 is full and buffer 1 holds 20 frames, or 80 bytes. Both have to survive the removal
    // and come back from the reset below.
    winmm_virtual::Deliver(mic, 120, Ramp);
    // Opened through index 1 before the removal. Its device moves to index 0 afterwards, and the
    // handle must stay with the device and not with the number.
    Handle other;
    ASSERT_EQ(other.Open(second, Pcm(44100, 2, 16), 1, 100), MMSYSERR_NOERROR);
    MMTIME t{};
    EXPECT_EQ(waveInGetPosition(a.h, &t, kMmTimeSize), MMSYSERR_NOERROR);
    EXPECT_EQ(t.u.cb, 120u * 4);

    winmm_virtual::RemoveDevice(mic);
    EXPECT_EQ(waveInGetPosition(a.h, &t, kMmTimeSize), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInGetPosition(other.h, &t, kMmTimeSize), MMSYSERR_NOERROR)
        << "the handle on the device that stays";
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, kWaveInCapsSize), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Line In") << "the devices behind move up";
    // Index 0 was this handle's device when it was opened and now means the line input. Nothing
    // may reach the old handle through the reused number.
    winmm_virtual::Deliver(0, 500, Ramp);  // the other device: not this handle's
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 0u);

    // Start and reset still succeed after the device has gone. In this test it is the position
    // call that reports the loss.
    EXPECT_EQ(waveInStart(a.h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInReset(a.h), MMSYSERR_NOERROR);
    EXPECT_TRUE(a.Full(0));
    EXPECT_EQ(a.headers[1].dwBytesRecorded, 20u * 4);
    EXPECT_EQ(a.headers[2].dwBytesRecorded, 0u);
    for (auto& w : a.headers) EXPECT_FALSE(w.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveInGetPosition(a.h, &t, kMmTimeSize), MMSYSERR_NODRIVER) << "also after a reset";
    a.Close();

    Handle b;
    // One device is left, so index 1, valid before the removal, is now out of range.
    EXPECT_EQ(b.Open(1, Pcm(44100, 2, 16), 1, 10), MMSYSERR_BADDEVICEID);
}

TEST_F(VirtualWaveIn, CapabilitiesGiveTheNameCutTo31CharactersAndTheFormatBits) {
    winmm_virtual::RenameDevice(mic, std::string(40, 'x') + "tail");
    winmm_virtual::SetFormats(mic, 0x800 | WAVE_FORMAT_96S16);
    UINT usb = winmm_virtual::AddDevice("USB", WAVE_FORMAT_1M08);
    EXPECT_EQ(waveInGetNumDevs(), 2u);

    WAVEINCAPSA caps;
    // The record is filled with a non-zero byte, so the name ends after 31 characters only if the
    // call writes the closing zero itself.
    std::memset(&caps, 0x7F, sizeof caps);
    ASSERT_EQ(waveInGetDevCapsA(mic, &caps, kWaveInCapsSize), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname), std::string(31, 'x'));
    EXPECT_EQ(caps.dwFormats, 0x800u | WAVE_FORMAT_96S16);
    EXPECT_EQ(caps.wChannels, 2);
    ASSERT_EQ(waveInGetDevCapsA(usb, &caps, kWaveInCapsSize), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "USB");
    EXPECT_EQ(caps.dwFormats, WAVE_FORMAT_1M08);
    // The channel count follows the format bits: the microphone has a stereo bit set and gives 2,
    // and this device has a single mono bit and gives 1.
    EXPECT_EQ(caps.wChannels, 1);

    // A shorter record gets only its first bytes.
    std::memset(&caps, 0x7F, sizeof caps);
    // The two ids and the driver version take up these 8 bytes and the name comes right after
    // them, so its first byte must keep the filler.
    ASSERT_EQ(waveInGetDevCapsA(mic, &caps, 8), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname[0], 0x7F);

    EXPECT_EQ(waveInGetDevCapsA(2, &caps, kWaveInCapsSize), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDevCapsA(mic, nullptr, kWaveInCapsSize), MMSYSERR_INVALPARAM);
    winmm_virtual::Use();
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    EXPECT_EQ(waveInGetDevCapsA(0, &caps, kWaveInCapsSize), MMSYSERR_BADDEVICEID);
}

// One call of waveInOpen with the code it must return; what is printed when the code differs.
struct OpenCase {
    const char* what;
    WAVEFORMATEX format;
    DWORD flags;
    MMRESULT expected;
};

TEST_F(VirtualWaveIn, OpenAnswersWithTheRealErrorCode) {
    auto pcm = Pcm(44100, 2, 16);
    // Each copy spoils one field of a good format. The block align should be 2 channels * 2 bytes
    // = 4 and is set to 2; the byte rate should be 44100 * 4 = 176400 and is set to 44100.
    auto tag = pcm;
    tag.wFormatTag = 3;
    auto align = pcm;
    align.nBlockAlign = 2;
    auto rate = pcm;
    rate.nAvgBytesPerSec = 44100;
    const OpenCase cases[] = {
        {"standard format", pcm, 0, MMSYSERR_NOERROR},
        {"other rate", Pcm(8000, 1, 8), 0, MMSYSERR_NOERROR},
        {"not PCM", tag, 0, WAVERR_BADFORMAT},
        {"no channels", Pcm(44100, 0, 16), 0, WAVERR_BADFORMAT},
        {"24 bits", Pcm(44100, 2, 24), 0, WAVERR_BADFORMAT},
        {"block align", align, 0, WAVERR_BADFORMAT},
        {"bytes per second", rate, 0, WAVERR_BADFORMAT},
        {"format bit cleared", Pcm(96000, 1, 8), 0, WAVERR_BADFORMAT},
        {"window callback", pcm, 0x00010000, MMSYSERR_INVALFLAG},
    };
    // One format bit is taken away, so 96000 Hz mono in 8 bits is refused. 8000 Hz has no bit at
    // all and is still accepted, so the bits limit only the formats they name.
    winmm_virtual::SetFormats(mic, kAllFormats & ~WAVE_FORMAT_96M08);
    for (const auto& c : cases) {
        HWAVEIN h = nullptr;
        EXPECT_EQ(waveInOpen(&h, mic, &c.format, 0, 0, c.flags), c.expected) << c.what;
        if (c.expected == MMSYSERR_NOERROR) {
            EXPECT_NE(h, nullptr);
            EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
        }
    }
    HWAVEIN h = nullptr;
    EXPECT_EQ(waveInOpen(&h, 5, &pcm, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(&h, mic, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInOpen(nullptr, mic, &pcm, 0, 0, 0), MMSYSERR_INVALPARAM);
    // A query needs no place for a handle. The same null pointer without the query flag is refused
    // in the line before.
    EXPECT_EQ(waveInOpen(nullptr, mic, &pcm, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(winmm_virtual::OpenHandles(mic), 0) << "a query opens nothing";

    for (MMRESULT e : {MMSYSERR_ALLOCATED, MMSYSERR_NODRIVER, MMSYSERR_NOMEM}) {
        winmm_virtual::SetOpenError(mic, e);
        EXPECT_EQ(waveInOpen(&h, mic, &pcm, 0, 0, 0), e);
    }
    // Setting MMSYSERR_NOERROR takes the forced failure away, and the next open goes through.
    winmm_virtual::SetOpenError(mic, MMSYSERR_NOERROR);
    ASSERT_EQ(waveInOpen(&h, mic, &pcm, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(VirtualWaveIn, HeaderAndHandleMisuseIsRefusedWithItsCode) {
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), 2, 10), MMSYSERR_NOERROR);
    WAVEHDR& w = a.headers[0];
    EXPECT_EQ(waveInAddBuffer(a.h, &w, kWaveHdrSize), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInPrepareHeader(a.h, &w, 16), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInPrepareHeader(a.h, nullptr, kWaveHdrSize), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveInPrepareHeader(a.h, &w, kWaveHdrSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(a.h, &w, kWaveHdrSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(a.h, &w, kWaveHdrSize), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(a.h, &w, kWaveHdrSize), WAVERR_STILLPLAYING);
    // The refused close must leave the handle usable, since a.Close() further down still resets
    // and closes it.
    EXPECT_EQ(waveInClose(a.h), WAVERR_STILLPLAYING);

    // Points at real memory that is not a handle, so a check for null alone would not be enough to
    // refuse it.
    HWAVEIN bogus = reinterpret_cast<HWAVEIN>(&w);
    for (HWAVEIN h : {HWAVEIN{nullptr}, bogus}) {
        EXPECT_EQ(waveInPrepareHeader(h, &w, kWaveHdrSize), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInAddBuffer(h, &w, kWaveHdrSize), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInUnprepareHeader(h, &w, kWaveHdrSize), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
    }
    // Copied first because Close sets a.h to null, and the point is to pass the old value again.
    HWAVEIN closed = a.h;
    a.Close();
    EXPECT_EQ(waveInClose(closed), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(closed), MMSYSERR_INVALHANDLE);
}

// Needs no device, so it does not use the fixture.
TEST(WaveInErrorText, EveryCodeHasItsOwnTextEndingAtAZero) {
    const MMRESULT codes[] = {MMSYSERR_ERROR,      MMSYSERR_BADDEVICEID,  MMSYSERR_NOTENABLED,
                              MMSYSERR_ALLOCATED,  MMSYSERR_INVALHANDLE,  MMSYSERR_NODRIVER,
                              MMSYSERR_NOMEM,      MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM,
                              MMSYSERR_INVALFLAG,  MMSYSERR_INVALPARAM,   WAVERR_BADFORMAT,
                              WAVERR_STILLPLAYING, WAVERR_UNPREPARED,     WAVERR_SYNC};
    std::set<std::string> texts;
    for (MMRESULT c : codes) {
        char text[128];
        // Without a zero anywhere in the array, the memchr below finds one only if the call wrote
        // it.
        std::memset(text, 'z', sizeof text);
        ASSERT_EQ(waveInGetErrorTextA(c, text, 128), MMSYSERR_NOERROR) << c;
        ASSERT_NE(std::memchr(text, 0, sizeof text), nullptr) << c;
        EXPECT_GT(std::strlen(text), 10u) << c;
        texts.insert(text);
    }
    // A set drops duplicates, so two codes with the same text would make it smaller than the list.
    EXPECT_EQ(texts.size(), std::size(codes));

    char small[8];
    ASSERT_EQ(waveInGetErrorTextA(WAVERR_BADFORMAT, small, sizeof small), MMSYSERR_NOERROR);
    // A long text is cut to fit: 7 characters and the closing zero in 8 bytes.
    EXPECT_EQ(std::strlen(small), 7u);
    char text[128] = "x";
    // An unknown code also clears the text, so the "x" from before cannot be taken for a message.
    EXPECT_EQ(waveInGetErrorTextA(12345, text, 128), MMSYSERR_BADERRNUM);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(waveInGetErrorTextA(WAVERR_BADFORMAT, nullptr, 128), MMSYSERR_INVALPARAM);
}

// The device fills buffers from its own thread while the window thread polls and requeues them,
// as the capture ring does: every buffer must come back whole, in order, with its audio.
TEST_F(VirtualWaveIn, BuffersFilledFromAnotherThreadArriveWholeAndInOrder) {
    constexpr int kBuffers = 8;
    // 441 frames are 10 ms, and the device thread delivers 97 at a time. As 97 does not divide
    // 441, deliveries keep running across the edge between two buffers.
    constexpr DWORD kFrames = 441;
    Handle a;
    ASSERT_EQ(a.Open(mic, Pcm(44100, 2, 16), kBuffers, kFrames), MMSYSERR_NOERROR);
    DWORD_PTR sequence = 0;
    for (int i = 0; i < kBuffers; ++i) {
        a.headers[i].dwUser = ++sequence;
        a.PrepareAndQueue(i);
    }
    waveInStart(a.h);

    // The device never runs ahead of the queued room (frames would then be dropped, rightly).
    std::atomic<bool> stop{false};
    // Counts the frames of room given back to the device. Together with the first 8 * 441 = 3528
    // it is the limit for what may be delivered, so the thread first pauses after 36 deliveries,
    // at 3492 frames.
    std::atomic<std::uint64_t> requeued{0};
    std::thread device([&] {
        std::uint64_t delivered = 0;
        while (!stop.load()) {
            if (delivered + 97 <= requeued.load() + kBuffers * kFrames) {
                winmm_virtual::Deliver(mic, 97, Ramp);
                delivered += 97;
            }
            std::this_thread::yield();
        }
    });
    DWORD_PTR expected = 1;
    std::uint64_t frame = 0;
    bool ok = true;
    while (expected <= 400 && ok) {
        for (int i = 0; i < kBuffers && ok; ++i) {
            WAVEHDR& w = a.headers[i];
            // The byte count is read first, as it tells that the device has finished with the
            // buffer. The number in dwUser then holds back a full buffer whose turn has not come,
            // so the audio is compared in queue order whichever slot the loop looks at.
            if (w.dwBytesRecorded.load() != w.dwBufferLength || w.dwUser != expected) continue;
            for (DWORD f = 0; f < kFrames; ++f, ++frame) {
                if (Sample16(w, f, 0, 2) != Ramp(frame, 0) ||
                    Sample16(w, f, 1, 2) != Ramp(frame, 1)) {
                    ok = false;
                    break;
                }
            }
            ++expected;
            // The fields are set before waveInAddBuffer, because from that call on the device
            // thread may be filling the header.
            w.dwBytesRecorded = 0;
            w.dwUser = ++sequence;
            waveInAddBuffer(a.h, &w, kWaveHdrSize);
            waveInStart(a.h);
            // Raised only after the buffer is in the queue. Raised earlier, it would let the
            // device thread deliver into room that does not exist yet.
            requeued += kFrames;
        }
    }
    stop.store(true);
    // The thread uses the device and local variables of this test, so it must end before they go.
    // No ASSERT may stand between its start and this join, because an early return would destroy a
    // running std::thread and end the program.
    device.join();
    EXPECT_TRUE(ok) << "buffer " << expected << " lost, repeated or out of order";
}

}  // namespace
