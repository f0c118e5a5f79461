// The WAV file on a slow or failing medium, through the file streams' system calls: the ticks
// hand each half to the file's writer thread and go on, so flushes of seconds lose nothing and
// never hold up a tick; a write that fails on the writer ends the recording at the next tick; a
// medium that falls too far behind ends it with a message saying so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Classes.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/support/system_calls.h"

namespace wrecord_test {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
using Span = std::pair<std::uint32_t, std::size_t>;

class SlowMedium : public CaptureFixture {
  protected:
    void TearDown() override {
        CaptureFixture::TearDown();
        streamCalls.reset();
    }

    // The file streams' system calls from now on (the file's writer being idle).
    void UseStreamCalls(StreamSystemCalls calls) {
        streamCalls.reset();
        streamCalls.emplace(StreamSystem, std::move(calls));
    }

    // Every flush of a file takes this long before it reaches the medium.
    void FlushesTake(std::chrono::milliseconds delay) {
        UseStreamCalls({.SyncData = [delay](int fd) {
            std::this_thread::sleep_for(delay);
            return ::fdatasync(fd);
        }});
    }

    // One poll with one buffer delivered, timed; the file's writer is not waited for.
    Clock::duration TimedTick() {
        Deliver(1);
        const auto start = Clock::now();
        PollCapture();
        return Clock::now() - start;
    }

    std::optional<testsupport::ScopedSystemCalls<StreamSystemCalls>> streamCalls;
};

std::int64_t Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Flushes of 3 s against halves of 2 s: the writer falls behind, the ticks never wait for it,
// and the file holds every sample in order once the stop has waited for the writer.
TEST_F(SlowMedium, FlushesOfThreeSecondsLoseNothingAndHoldUpNoTick) {
    SetFormat(96000, 16, 2);
    OpenMonitor();
    Record(File());
    ASSERT_TRUE(Transport.Recording);
    FlushesTake(std::chrono::milliseconds(3000));

    // 20 s in ticks of 100 ms in real time, as the timer runs them.
    constexpr int kTicks = 200;
    Clock::duration longest{};
    const auto start = Clock::now();
    for (int k = 0; k < kTicks; ++k) {
        longest = std::max(longest, TimedTick());
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (k + 1)));
    }
    // A tick that waited for the writer would take a whole flush; a busy machine stretches a
    // tick of a few milliseconds far less than that.
    EXPECT_LT(Ms(longest), 1500) << "a tick waited for the file's flushes";
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());

    Stop();
    const std::uint32_t data = kTicks * 38400u;
    auto bytes = ReadAll(File());
    ASSERT_EQ(bytes.size(), data + 44);
    EXPECT_EQ(Le32(bytes, 40), data);
    EXPECT_EQ(Le32(bytes, 4), data + 36);
    auto frames = FileFrames(File());
    EXPECT_TRUE(frames.channelsAgree);
    EXPECT_EQ(Runs(frames), (std::vector<Span>{{0, kTicks * 9600}}));
    EXPECT_TRUE(messages.empty());
    std::cout << "longest tick while the flushes took 3 s: " << Ms(longest) << " ms\n";
}

// The writer's write fails after the first half: a later tick ends the recording as a failed
// write always did, with the message, monitoring back and a file that is valid up to the half.
TEST_F(SlowMedium, AWriteFailingOnTheWriterEndsTheRecordingAtALaterTick) {
    OpenMonitor();
    Record(File());
    Ticks(20);
    ASSERT_EQ(ReadAll(File()).size(), 44u + 352800);
    UseStreamCalls({.Write = [](int, const void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    }});
    int ticks = 0;
    while (Transport.Recording && ticks < 100) {
        TimedTick();
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(Transport.Recording);
    EXPECT_GT(ticks, 20);  // the second half was handed at the 20th tick, and failed after it
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("Cannot write to file \"" + File() + "\""));
    EXPECT_THAT(messages[0], HasSubstr(std::strerror(EIO)));
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    EXPECT_TRUE(MonitorOpen());
    EXPECT_EQ(endedHookCalls, 1);

    auto bytes = ReadAll(File());
    ASSERT_EQ(bytes.size(), 44u + 352800);
    EXPECT_EQ(Le32(bytes, 40), 352800u);
    EXPECT_EQ(Le32(bytes, 4), 352800u + 36);
    EXPECT_EQ(ReadSoundFile(File()).frames, 20 * 4410);
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Span>{{0, 20 * 4410}}));
    Ticks(40);
    EXPECT_EQ(messages.size(), 1u);
}

// With the backlog allowed at 2 s, a second half handed while the first is still being flushed
// ends the recording: the message says the medium is too slow, and the file keeps both halves.
TEST_F(SlowMedium, AWriterFallingTooFarBehindEndsTheRecordingKeepingWhatItWasHanded) {
    OpenMonitor();
    WavWriter.BacklogSeconds = 2;
    Record(File());
    FlushesTake(std::chrono::milliseconds(1000));
    for (int k = 0; k < 40 && Transport.Recording; ++k) TimedTick();
    EXPECT_FALSE(Transport.Recording);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("too slow"));
    EXPECT_THAT(messages[0], HasSubstr(File()));
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    EXPECT_TRUE(MonitorOpen());
    EXPECT_EQ(endedHookCalls, 1);

    auto bytes = ReadAll(File());
    ASSERT_EQ(bytes.size(), 44u + 2 * 352800);
    EXPECT_EQ(Le32(bytes, 40), 2 * 352800u);
    EXPECT_EQ(ReadSoundFile(File()).frames, 40 * 4410);
    EXPECT_EQ(Runs(FileFrames(File())), (std::vector<Span>{{0, 40 * 4410}}));
}

}  // namespace
}  // namespace wrecord_test
