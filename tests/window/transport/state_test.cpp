// The transport's state table, each command in each state, in both recording formats; the
// commands that overlap a start or a stop; restarts; and the paused flag left over from a
// playback.
#include <sys/stat.h>

#include <fstream>

#include "tests/support/bass.h"
#include "tests/window/transport/fixture.h"

namespace transport_test {
namespace {

// Checks each transport command in each of the five states, once per recording format. A row of
// the table names a start state, a command and the state expected afterwards; the fixture brings
// the transport into the start state, issues the command, runs two timer ticks, then compares
// flags, files, open device handles and the audio library's channel with the expected state. Both
// ends of a row go through the same state-to-flags mapping, so that mapping defines what a state
// means here. Further tests cover unknown hot key ids and a paused flag left set while idle.
enum class State { Monitoring, Recording, RecordingPaused, Playing, PlayingPaused };
enum class Command { Record, Pause, Stop, Restart, Play };

const char* Name(State s) {
    switch (s) {
        case State::Monitoring:
            return "Monitoring";
        case State::Recording:
            return "Recording";
        case State::RecordingPaused:
            return "RecordingPaused";
        case State::Playing:
            return "Playing";
        case State::PlayingPaused:
            return "PlayingPaused";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is left out of the switch.
    return "?";
}
const char* Name(Command c) {
    switch (c) {
        case Command::Record:
            return "F5";
        case Command::Pause:
            return "F7";
        case Command::Stop:
            return "F9";
        case Command::Restart:
            return "restart";
        case Command::Play:
            return "play";
    }
    return "?";
}

// The order matters: FlagsOf fills it by position, as recording, playing, paused.
struct Flags {
    bool recording, playing, paused;
};
// A paused state keeps its recording or playing flag set, so RecordingPaused is {true, false,
// true}. Paused alone never stands for a state; the tests at the end set that combination by hand.
Flags FlagsOf(State s) {
    switch (s) {
        case State::Monitoring:
            return {false, false, false};
        case State::Recording:
            return {true, false, false};
        case State::RecordingPaused:
            return {true, false, true};
        case State::Playing:
            return {false, true, false};
        case State::PlayingPaused:
            return {false, true, true};
    }
    return {};
}

struct Row {
    State from;
    Command command;
    State to;
};

// Five states times five commands, 25 rows. Stop leads to Monitoring from everywhere, Pause
// toggles except when idle, Record and Play act only from Monitoring, and Restart never changes
// the state, not even a pause. Nothing checks completeness, so a new state or command needs its
// rows added by hand.
const Row kTable[] = {
    {State::Monitoring, Command::Record, State::Recording},
    {State::Monitoring, Command::Play, State::Playing},
    {State::Monitoring, Command::Pause, State::Monitoring},
    {State::Monitoring, Command::Stop, State::Monitoring},
    {State::Monitoring, Command::Restart, State::Monitoring},
    {State::Recording, Command::Record, State::Recording},
    {State::Recording, Command::Pause, State::RecordingPaused},
    {State::Recording, Command::Stop, State::Monitoring},
    {State::Recording, Command::Restart, State::Recording},
    {State::Recording, Command::Play, State::Recording},
    {State::RecordingPaused, Command::Record, State::RecordingPaused},
    {State::RecordingPaused, Command::Pause, State::Recording},
    {State::RecordingPaused, Command::Stop, State::Monitoring},
    {State::RecordingPaused, Command::Restart, State::RecordingPaused},
    {State::RecordingPaused, Command::Play, State::RecordingPaused},
    {State::Playing, Command::Record, State::Playing},
    {State::Playing, Command::Pause, State::PlayingPaused},
    {State::Playing, Command::Stop, State::Monitoring},
    {State::Playing, Command::Restart, State::Playing},
    {State::Playing, Command::Play, State::Playing},
    {State::PlayingPaused, Command::Record, State::PlayingPaused},
    {State::PlayingPaused, Command::Pause, State::Playing},
    {State::PlayingPaused, Command::Stop, State::Monitoring},
    {State::PlayingPaused, Command::Restart, State::PlayingPaused},
    {State::PlayingPaused, Command::Play, State::PlayingPaused},
};

class StateTable : public TransportFixture, public ::testing::WithParamInterface<Format> {
  protected:
    // The base goes first because it stops playback before the played file is deleted. That file
    // lies outside the recordings folder, so the base's removal of the folder does not take it.
    // Errors are ignored since the file may not exist yet.
    void TearDown() override {
        TransportFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove(playFile, ignored);
    }

    // The file in hand is a WAV file beside the recordings folder, ready to play.
    void Enter(State s) {
        // Beside the folder, not in it, so that FilesInFolder counts recordings only.
        playFile = folder.string() + "-take.wav";
        testbass::WriteBytes(
            playFile,
            testbass::WavFile(44100, 2, 16, testbass::Pattern(2, 16, std::size_t{44100} * 3)));
        Selection.CurrentFile = playFile;
        const Flags f = FlagsOf(s);
        if (f.recording) {
            StartRecording();
            Ticks(3);
        } else if (f.playing) {
            PlayIfIdle();
            Ticks(3);
        }
        // Pausing comes after the three ticks, so a paused state already has 300 ms of running
        // behind it.
        if (f.paused) TogglePause();
    }

    void Run(Command c) {
        switch (c) {
            case Command::Record:
                DispatchHotKey(kHotKeyRecord);
                break;
            case Command::Pause:
                DispatchHotKey(kHotKeyPause);
                break;
            case Command::Stop:
                DispatchHotKey(kHotKeyStop);
                break;
            case Command::Restart:
                RestartRecording();
                break;
            case Command::Play:
                PlayIfIdle();
                break;
        }
    }

    std::string Ext() const { return GetParam() == Format::Wav ? ".wav" : ".mp3"; }

    std::string playFile;
};

TEST_P(StateTable, EachCommandInEachStateLeadsWhereTheTableSays) {
    for (const Row& row : kTable) {
        SCOPED_TRACE(std::string(Name(row.from)) + " + " + Name(row.command));
        // The framework has already called SetUp before the first row and calls TearDown after the
        // last, so tearing down first keeps the calls paired. The members messages and tick are
        // not reset between rows.
        TearDown();
        SetUp();
        UseFormat(GetParam());
        // Must follow UseFormat, which sets 44100. Monitoring() demands 44100, so it is false for
        // a device opened at 48000.
        Settings.SamplesPerSecond = 48000;  // a WAV recording's device is told from the monitor
        const bool recordingBefore = FlagsOf(row.from).recording;

        Enter(row.from);
        // A failure here ends the whole test, not just this row.
        ASSERT_EQ(Transport.Recording, FlagsOf(row.from).recording);
        Run(row.command);
        Ticks(2);

        const Flags want = FlagsOf(row.to);
        EXPECT_EQ(Transport.Recording, want.recording);
        EXPECT_EQ(Transport.Playing, want.playing);
        EXPECT_EQ(Transport.Paused, want.paused);
        // The message is read only when the check fails, so front() is not called on an empty
        // vector. Because messages carries over, one box makes the later rows fail too.
        EXPECT_TRUE(messages.empty()) << messages.front();

        // Exactly one recording file once a recording ran or runs; none otherwise.
        const bool recorded = recordingBefore || want.recording;
        // Stopping keeps the file, so a row that began in a recording expects it even when it ends
        // in Monitoring. The number is 001 in each row because SetUp empties the folder.
        if (recorded) {
            EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"record001" + Ext()});
            EXPECT_EQ(Selection.CurrentFile, Path("record001" + Ext()));
            EXPECT_EQ(Selection.CurrentFileTitle, "record001" + Ext());
        } else {
            EXPECT_TRUE(FilesInFolder().empty());
        }
        if (!want.recording) {
            EXPECT_TRUE(Monitoring());
        } else if (GetParam() == Format::Mp3) {
            EXPECT_TRUE(Monitoring(2));
            EXPECT_TRUE(Mp3Capture.Mp3DeviceOpen);
        } else {
            // The handle count is checked separately because Monitoring() would also be false for
            // a wrong count.
            EXPECT_EQ(winmm_virtual::OpenHandles(device), 1);
            EXPECT_FALSE(Monitoring());
        }
        if (!want.recording) {
            EXPECT_FALSE(Mp3EncoderBusy());
        }
        // The audio library plays, holds or has let go of the file as the state says.
        const DWORD activity = BASS_ChannelIsActive(Playback.PlayStream);
        if (want.playing) {
            EXPECT_EQ(activity, want.paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING);
            EXPECT_EQ(Selection.CurrentFile, playFile);
        } else {
            EXPECT_EQ(activity, BASS_ACTIVE_STOPPED);
        }
    }
}

TEST_P(StateTable, OtherHotKeyIdsDoNothing) {
    UseFormat(GetParam());
    // Sent once while idle, where a mistaken record would show, and once while recording, where a
    // mistaken stop or pause would.
    for (std::uintptr_t id : {0u, 100u, 104u, 0x74u}) DispatchHotKey(id);
    EXPECT_FALSE(Transport.Recording);
    StartRecording();
    for (std::uintptr_t id : {0u, 100u, 104u, 0x78u}) DispatchHotKey(id);
    EXPECT_TRUE(Transport.Recording);
    EXPECT_FALSE(Transport.Paused);
}

// The file grid's stop clears a pause; a playback ended meanwhile can leave it set with nothing
// loaded. F7 then does nothing, and a recording started now runs paused from its first tick.
TEST_P(StateTable, PausedLeftSetWhileIdleMakesTheNextRecordingStartPaused) {
    UseFormat(GetParam());
    Transport.Paused = true;
    DispatchHotKey(kHotKeyPause);
    EXPECT_TRUE(Transport.Paused);

    DispatchHotKey(kHotKeyRecord);
    ASSERT_TRUE(Transport.Recording);
    Ticks(30);
    // Three seconds were delivered, yet none count, because the pause was in force from the start.
    EXPECT_EQ(Transport.RecElapsedMs, 0);
    EXPECT_EQ(Window.ElapsedText, "");  // no tick showed a time yet

    DispatchHotKey(kHotKeyPause);
    EXPECT_FALSE(Transport.Paused);
    Ticks(25);
    // 25 ticks of 100 ms since the resumption; the label drops the half second and shows 2.
    EXPECT_EQ(Transport.RecElapsedMs, 2500);
    EXPECT_EQ(Window.ElapsedText, "00:00:02");
    DispatchHotKey(kHotKeyStop);
    EXPECT_FALSE(Transport.Recording);

    if (GetParam() == Format::Wav) {
        // Only what was captured after the resumption, whole buffers of it.
        const auto frames = wrecord_test::ReadSoundFile(Path("record001.wav"));
        ASSERT_GT(frames.frames, 0);
        // 2.5 s is 110250 frames; the tolerance of 4410 is one 100 ms tick.
        EXPECT_NEAR(static_cast<double>(frames.frames), 2.5 * 44100, 4410);
        // The 30 paused ticks delivered frames 0 to 132299, so the first one kept is 132300,
        // stored by Coarse as 1323. It is a multiple of 100, so the comparison can be exact.
        EXPECT_EQ(frames.samples[0] * 100, 30 * 4410);
    }
}

// Unlike F7, which leaves the flag alone when nothing is loaded, F9 clears it and monitoring stays
// open.
TEST_P(StateTable, StopWhileIdleClearsALeftOverPause) {
    UseFormat(GetParam());
    Transport.Paused = true;
    DispatchHotKey(kHotKeyStop);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_TRUE(Monitoring());
}

INSTANTIATE_TEST_SUITE_P(Formats, StateTable, ::testing::Values(Format::Wav, Format::Mp3),
                         [](const auto& info) { return FormatName(info.param); });

}  // namespace
}  // namespace transport_test
