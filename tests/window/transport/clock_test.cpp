// The recording clock and its text: pauses, restarts, the tick count going round 2^32, and the
// hh:mm:ss form of the time labels.
#include "tests/window/transport/fixture.h"

namespace transport_test {
namespace {

TEST(ElapsedTimeText, DropsTheMillisecondsAndKeepsTwoCharactersAPart) {
    const struct {
        std::uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {59999, "00:00:59"},
        {60000, "00:01:00"},
        {3723999, "01:02:03"},   // 1 h 2 min 3.999 s
        {36000000, "10:00:00"},  // 10 h
        {359999999, "99:59:59"},
        {360000000, "10:00:00"},    // 100 h: the first two digits of the
                                    // hours
        {0xFFFFFFFFu, "11:02:47"},  // 1193 h 2 min 47 s
    };
    for (const auto& c : cases) EXPECT_EQ(ElapsedTimeText(c.ms), c.text) << c.ms;
}

TEST(ElapsedTimeText, ShowElapsedTimeReadsTheShownTimeAsUnsigned) {
    Transport.ShownElapsedMs = -1;
    ShowElapsedTime();
    EXPECT_EQ(Window.ElapsedText, "11:02:47");
    Transport.ShownElapsedMs = 3723000;
    ShowElapsedTime();
    EXPECT_EQ(Window.ElapsedText, "01:02:03");
    ResetSharedState();
}

class Clock : public TransportFixture, public ::testing::WithParamInterface<Format> {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        UseFormat(GetParam());
    }
};

TEST_P(Clock, RunsFromTheAcceptedCommand) {
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(Transport.RecStartTick, 1000u);
    Ticks(1);
    EXPECT_EQ(Transport.RecElapsedMs, 100);
    Ticks(49);
    EXPECT_EQ(Transport.RecElapsedMs, 5000);
    EXPECT_EQ(Transport.ShownElapsedMs, 5000);
    EXPECT_EQ(Window.ElapsedText, "00:00:05");
}

TEST_P(Clock, PausedTimeIsNotCounted) {
    StartRecording();
    Ticks(50);  // 5.0 s as the last tick computed
    DispatchHotKey(kHotKeyPause);
    Ticks(100);  // ten seconds paused
    EXPECT_EQ(Transport.RecElapsedMs, 5000);
    EXPECT_EQ(Window.ElapsedText, "00:00:05");
    DispatchHotKey(kHotKeyPause);
    Ticks(1);
    EXPECT_EQ(Transport.RecElapsedMs, 5100);
    Ticks(9);
    EXPECT_EQ(Window.ElapsedText, "00:00:06");

    // A second pause adds to the first.
    DispatchHotKey(kHotKeyPause);
    tick += 60000;
    DispatchHotKey(kHotKeyPause);
    Ticks(10);
    EXPECT_EQ(Transport.RecElapsedMs, 7000);
}

TEST_P(Clock, GoesOnAcrossTheTickCountWrappingRound) {
    tick = 0xFFFFFFFFu - 2549;  // wraps 2.55 s into the recording
    StartRecording();
    Ticks(50);
    EXPECT_EQ(Transport.RecElapsedMs, 5000);
    EXPECT_EQ(Window.ElapsedText, "00:00:05");
    EXPECT_LT(tick, 5000u);

    // Paused before the wrap, resumed after it.
    tick = 0xFFFFFFFFu - 49;
    DispatchHotKey(kHotKeyPause);
    tick += 1000;
    DispatchHotKey(kHotKeyPause);
    Ticks(10);
    EXPECT_EQ(Transport.RecElapsedMs, 6000);
}

TEST_P(Clock, RestartStartsTheTimeAgainFromZero) {
    StartRecording();
    Ticks(30);
    RestartRecording();
    EXPECT_EQ(Transport.RecElapsedMs, 0);
    Ticks(1);
    EXPECT_EQ(Transport.RecElapsedMs, 100);
    EXPECT_EQ(Window.ElapsedText, "00:00:00");
    Ticks(20);
    EXPECT_EQ(Window.ElapsedText, "00:00:02");
}

// A pause before the first tick of a recording (or of a restart) keeps no time of the one
// before.
TEST_P(Clock, APauseBeforeTheFirstTickStartsFromZero) {
    StartRecording();
    Ticks(40);
    DispatchHotKey(kHotKeyStop);
    StartRecording();
    DispatchHotKey(kHotKeyPause);
    DispatchHotKey(kHotKeyPause);
    Ticks(10);
    EXPECT_EQ(Transport.RecElapsedMs, 1000);

    RestartRecording();
    DispatchHotKey(kHotKeyPause);
    DispatchHotKey(kHotKeyPause);
    Ticks(10);
    EXPECT_EQ(Transport.RecElapsedMs, 1000);
}

// The timer ticks that run inside the start (while it lets messages run) count from the
// accepted command, and a pause among them is kept.
TEST_P(Clock, TicksAndAPauseInsideTheStartAreKept) {
    int pumps = 0;
    onPump = [&] {
        ++pumps;
        tick += 100;
        RecordingTimerTick();
        if (Transport.Recording && !Transport.Paused && Transport.RecElapsedMs > 0) {
            TogglePause();
        }
    };
    StartRecording();
    onPump = nullptr;
    ASSERT_TRUE(Transport.Recording);
    EXPECT_TRUE(Transport.Paused);
    EXPECT_EQ(Transport.RecPausedMs, pumps * 100);
    TogglePause();
    Ticks(10);
    EXPECT_EQ(Transport.RecElapsedMs, pumps * 100 + 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, Clock, ::testing::Values(Format::Wav, Format::Mp3),
                         [](const auto& info) { return FormatName(info.param); });

}  // namespace
}  // namespace transport_test
