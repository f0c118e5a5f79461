// The status tick in the whole main window offscreen, on the virtual capture device and the
// audio library's virtual output: titles, time, status word and colours, the folder and file
// line, the thumbs at rest and during playback, the end of a playback, and the watch on device
// 0 of both Windows generations, with the restart of the program noted instead of run.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>

#include "engine/Processing.h"
#include "platform/vcl/SysUtils.h"
#include "tests/support/mp3.h"
#include "tests/window/playback/fixture.h"

namespace playback_test {
namespace {

constexpr TColor kMonitoring = RGB(80, 80, 200);
constexpr TColor kRecording = RGB(200, 80, 80);
constexpr TColor kPlaying = RGB(80, 150, 100);

class Status : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        AddDevice();
        Create();
    }
    // Ticks of the status timer, each with 100 ms of capture and playback before it.
    void Ticks(int count) {
        for (int k = 0; k < count; ++k) {
            RecTicks(1);
            UpdateStatus();
        }
    }
    // WAV at 44100 Hz, 16 bits, stereo, or MP3 at 128 kbps joint stereo.
    void UseFormat(bool mp3) {
        Settings.Wav = !mp3;
        Settings.MP3 = mp3;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        Settings.BitRate = 128;
        Settings.Mode = 1;
        Settings.VBR = 0;
    }
    bool Restarted() const {
        return std::count(messages.begin(), messages.end(), std::string(kRestartMessage)) == 1 &&
               started.size() == 1 && started[0] == std::vector<std::string>{ExecutablePath()};
    }
};

TEST_F(Status, MinimisedTitleShowsTheStateAndRestoredItIsTheProductName) {
    Transport.ShownElapsedMs = 3723000;
    ShowElapsedTime();
    struct Case {
        bool minimized, playing, recording, paused;
        const char* title;
    };
    const Case cases[] = {
        {false, false, true, false, "Zembrel"}, {true, false, false, false, "Monitoring"},
        {true, true, false, false, "Playing"},  {true, false, true, false, "01:02:03 Stop-F9"},
        {true, false, true, true, "Pause"},     {true, true, false, true, "Pause"},
        {false, false, true, true, "Zembrel"},
    };
    for (const Case& c : cases) {
        Transport.Minimized = c.minimized;
        Transport.Playing = c.playing;
        Transport.Recording = c.recording;
        Transport.Paused = c.paused;
        UpdateStatus();
        EXPECT_EQ(Application->Title(), c.title);
    }
}

TEST_F(Status, ElapsedTimeDropsTheMillisecondsAndKeepsTwoDigitsOfTheHours) {
    struct Case {
        std::int32_t ms;
        const char* text;
    };
    for (const Case c : {Case{3723999, "01:02:03"}, Case{360000000, "10:00:00"},
                         Case{999, "00:00:00"}, Case{59999, "00:00:59"}}) {
        Transport.ShownElapsedMs = c.ms;
        ShowElapsedTime();
        EXPECT_EQ(form1->LabTime->Caption(), c.text);
        EXPECT_EQ(form1->LabTime0->Caption(), c.text);
    }
}

TEST_F(Status, IdleShowsMonitoringAndTheDeviceAndTheShadowBlinks) {
    form1->LabTime->SetCaption("01:00:00");
    Selection.CurrentFileTitle = "old.wav";
    UpdateStatus();
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:00");
    EXPECT_EQ(form1->LabTime0->Caption(), "00:00:00");
    EXPECT_EQ(Selection.CurrentFileTitle, "");
    EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");
    EXPECT_EQ(form1->LabStatus0->Caption(), "Monitoring");
    EXPECT_EQ(form1->LabStatus->Font().Color(), kMonitoring);
    EXPECT_EQ(form1->Caption(), std::string("Zembrel - ") + kDevice);
    EXPECT_EQ(form1->LabFolder->Caption(), folder.string());
    EXPECT_EQ(form1->LabFile->Caption(), "");
    EXPECT_EQ(form1->LabFile->Left(),
              form1->LabFolder->Left() + form1->Canvas().TextWidth(folder.string() + " \\ "));
    EXPECT_EQ(form1->ImagePos->Left(), 338);
    // Input 0, switched on at start-up, at level 10: 9 pixels from the origin.
    EXPECT_EQ(form1->ImageVol->Left(), 228 + 9);
    const TColor first = form1->LabStatus0->Font().Color();
    UpdateStatus();
    const TColor second = form1->LabStatus0->Font().Color();
    UpdateStatus();
    EXPECT_EQ(first, RGB(160, 160, 160));
    EXPECT_EQ(second, RGB(192, 192, 192));
    EXPECT_EQ(form1->LabStatus0->Font().Color(), first);
}

TEST_F(Status, PlayingShowsThePositionTheFileAndTheCaptionThenEndsWithinOneTick) {
    // 1.9 s at 44100 Hz stereo: PosScale 2234.4.
    Play(WriteWav("song.wav", 44100, 2, 16, 83790));
    Ticks(1);
    EXPECT_EQ(form1->LabStatus->Caption(), "Playing");
    EXPECT_EQ(form1->LabStatus->Font().Color(), kPlaying);
    EXPECT_EQ(form1->Caption(), "Zembrel - song.wav   00:00:02");
    EXPECT_EQ(form1->LabFolder->Caption(), folder.string() + " \\ ");
    EXPECT_EQ(form1->LabFile->Caption(), "song.wav");
    const TColor fileFirst = form1->LabFile->Font().Color();
    Ticks(9);
    const QWORD heard = BASS_ChannelGetPosition(Playback.PlayStream);
    EXPECT_EQ(Playback.PlayPosition, heard);
    EXPECT_EQ(form1->ImagePos->Left(),
              RoundEven(static_cast<double>(heard) / Slider.PosScale) + 338);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:01");
    EXPECT_NE(form1->LabFile->Font().Color(), fileFirst);
    EXPECT_TRUE(fileFirst == RGB(0, 128, 0) || fileFirst == RGB(0, 80, 0));
    // The volume thumb follows the output volume.
    BASS_SetVolume(50);
    UpdateStatus();
    EXPECT_EQ(form1->ImageVol->Left(), 228 + 45);

    // Heard to its end: within one tick the playback is over...
    bass_virtual::Advance(1000);
    UpdateStatus();
    EXPECT_FALSE(Transport.Playing);
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1));
    EXPECT_EQ(BASS_ChannelGetLength(Playback.PlayStream), ~QWORD{0});  // released
    EXPECT_NE(form1->ImagePos->Left(), 338);
    // ...and one tick later the time and the thumb are back at rest.
    UpdateStatus();
    EXPECT_EQ(form1->ImagePos->Left(), 338);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:00");
    EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");
    EXPECT_EQ(form1->ImageVol->Left(), 228 + 9);
}

TEST_F(Status, PausedPlaybackKeepsThumbAndTimeAndSaysPauseInThePlaybackColour) {
    Play(WriteWav("song.wav", 44100, 2, 16, 88200));
    Ticks(12);
    TogglePause();
    UpdateStatus();
    const int left = form1->ImagePos->Left();
    const std::string time = form1->LabTime->Caption();
    EXPECT_GT(left, 338);
    Ticks(5);
    EXPECT_TRUE(Transport.Playing);
    EXPECT_EQ(form1->ImagePos->Left(), left);
    EXPECT_EQ(form1->LabTime->Caption(), time);
    EXPECT_EQ(form1->LabStatus->Caption(), "Pause");
    EXPECT_EQ(form1->LabStatus->Font().Color(), kPlaying);
}

TEST_F(Status, WhileADragHoldsATargetTheTickLeavesTheThumbWhereItIs) {
    Play(WriteWav("song.wav", 44100, 2, 16, 88200));
    Ticks(3);
    DragTo(form1->ImagePos, 450);
    Ticks(3);
    EXPECT_EQ(form1->ImagePos->Left(), 450);
    // Dragged back to the very left: no target, and the tick moves the thumb again.
    Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
          kDragStart + QPoint(340 - Slider.PosDragLeft, 0));
    Ticks(1);
    EXPECT_NE(form1->ImagePos->Left(), 340);
    Release(form1->ImagePos, 0);
}

TEST_F(Status, RecordingShowsTheFileInRedAndItsNameInTheCaption) {
    UseFormat(false);
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    Ticks(2);
    EXPECT_EQ(form1->LabStatus->Caption(), "Recording");
    EXPECT_EQ(form1->LabStatus->Font().Color(), kRecording);
    EXPECT_EQ(form1->Caption(), "Zembrel - record001.wav");
    EXPECT_EQ(form1->LabFile->Caption(), "record001.wav");
    const TColor a = form1->LabFile->Font().Color();
    Ticks(1);
    const TColor b = form1->LabFile->Font().Color();
    EXPECT_TRUE((a == RGB(255, 0, 0) && b == RGB(150, 0, 0)) ||
                (a == RGB(150, 0, 0) && b == RGB(255, 0, 0)));
    TogglePause();
    UpdateStatus();
    EXPECT_EQ(form1->LabStatus->Caption(), "Pause");
    EXPECT_EQ(form1->LabStatus->Font().Color(), kRecording);
    StopAll();
}

// --- The device watch from Windows 6 on ---

TEST_F(Status, RenamedDeviceWhileIdleRestartsTheProgramByItsOwnPath) {
    onMessage = [this](const std::string& text) {
        // The message comes first, with the tick switched off; the program is not yet started.
        if (text == kRestartMessage) {
            EXPECT_FALSE(form1->TimerStatus->Enabled());
            EXPECT_TRUE(started.empty());
        }
    };
    form1->TimerStatus->SetEnabled(true);
    RenameDevice("USB Microphone");
    UpdateStatus();
    EXPECT_TRUE(Restarted());
    EXPECT_FALSE(form1->TimerStatus->Enabled());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][0].front(), '/');
}

// The restart's message lets messages run; the program is on its way out, so the record
// commands that arrive meanwhile start nothing.
TEST_F(Status, NoRecordingStartsWhileTheRestartMessageIsShown) {
    onMessage = [this](const std::string& text) {
        if (text != kRestartMessage) return;
        DispatchHotKey(kHotKeyRecord);
        StartRecording();
        EXPECT_FALSE(Transport.Recording);
    };
    RenameDevice("USB Microphone");
    UpdateStatus();
    EXPECT_TRUE(Restarted());
    EXPECT_FALSE(Transport.Recording);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The session's end (a logout, SIGTERM) closes the restart's message: the program ends, and no
// new copy of it is started.
TEST_F(Status, SessionEndDuringTheRestartMessageStartsNoNewCopy) {
    onMessage = [this](const std::string& text) {
        if (text == kRestartMessage) form1->EndSession();
    };
    RenameDevice("USB Microphone");
    UpdateStatus();
    EXPECT_EQ(messages, std::vector<std::string>{kRestartMessage});
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Transport.ExitUnderWay);
}

TEST_F(Status, RestartThatCannotStartTheProgramSaysSo) {
    WinSystem.StartProgram = [this](const std::vector<std::string>& argv) -> UINT {
        started.push_back(argv);
        return 2;
    };
    RenameDevice("USB Microphone");
    UpdateStatus();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kRestartMessage);
    EXPECT_NE(messages[1].find("could not be started"), std::string::npos) << messages[1];
}

TEST_F(Status, RestartEndsTheMessageLoopWithoutTheWindowsCloseSteps) {
    std::filesystem::remove(SettingsFileName());
    RenameDevice("USB Microphone");
    form1->show();
    QTimer::singleShot(0, [] { UpdateStatus(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // the loop must end sooner
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(Restarted());
    // Neither the close query nor the writing of the settings ran.
    EXPECT_FALSE(std::filesystem::exists(SettingsFileName()));
    EXPECT_TRUE(form1->isVisible());
}

TEST_F(Status, NoRestartWhileRecordingOrWhileTheSoundWindowIsOpenButRightAfter) {
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    RenameDevice("USB Microphone");
    Ticks(3);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Transport.Recording);
    bool soundOpen = true;
    StatusSystem.WindowExists = [&](const std::string& title) {
        return title == "Sound" && soundOpen;
    };
    StopAll();
    Ticks(2);
    EXPECT_TRUE(started.empty());
    soundOpen = false;
    UpdateStatus();
    EXPECT_TRUE(Restarted());
}

TEST_F(Status, LastDeviceGoneClosesMonitoringAndClearsTheChartsOnEveryTick) {
    Ticks(5);
    ASSERT_TRUE(Capture.DeviceOpen);
    RemoveDevice();
    for (int k = 0; k < 3; ++k) {
        DrawLevelBars();
        PlotWaveform(44100, 2);
        ASSERT_GT(GraphUi.Series1->Count(), 0);
        UpdateStatus();
        EXPECT_FALSE(Capture.DeviceOpen);
        EXPECT_EQ(winmm_virtual::OpenHandles(device), 0);
        EXPECT_EQ(GraphUi.Series1->Count(), 0);
        EXPECT_EQ(GraphUi.Series3->Count(), 0);
        EXPECT_EQ(form1->Caption(), "Zembrel - ");
        EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(Status, DeviceBackWithItsNameIsMonitoredAgainAndWithAnotherNameRestarts) {
    RemoveDevice();
    UpdateStatus();
    ASSERT_FALSE(Capture.DeviceOpen);
    AddDevice();
    UpdateStatus();
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Window.LastDeviceName, kDevice);
    // The inputs released with the lost device read as failure: the volume thumb rests.
    form1->ImageVol->SetLeft(300);
    UpdateStatus();
    EXPECT_EQ(form1->ImageVol->Left(), 300);

    RemoveDevice();
    UpdateStatus();
    AddDevice("Other Card");
    UpdateStatus();
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_TRUE(Restarted());
}

// The exits and the restart close the device for good and then let messages run (a question,
// the error of a failed save): no tick opens it again, moves it or starts a restart, with either
// generation's watch.
TEST_F(Status, NoTickOpensTheDeviceOnceAnExitHasBegun) {
    for (bool vista : {true, false}) {
        Window.VistaOrLater = vista;
        Transport.ExitUnderWay = true;
        CloseCaptureDevice();
        Ticks(2);
        RenameDevice(vista ? "USB Microphone" : "Other Card");
        Ticks(2);
        EXPECT_FALSE(Capture.DeviceOpen) << vista;
        EXPECT_EQ(winmm_virtual::OpenHandles(device), 0) << vista;
        EXPECT_EQ(Window.LastDeviceName, kDevice) << vista;
        EXPECT_TRUE(started.empty()) << vista;
        EXPECT_TRUE(messages.empty()) << vista;
        RenameDevice(kDevice);
        Transport.ExitUnderWay = false;
        OpenMonitor();
    }
}

class StatusWithoutDevice : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Create();
    }
};

TEST_F(StatusWithoutDevice, DeviceThatAppearsIsSetUpAsAtStartUp) {
    EXPECT_EQ(Window.LastDeviceName, "");
    EXPECT_FALSE(Capture.DeviceOpen);
    messages.clear();
    started.clear();
    UpdateStatus();
    EXPECT_FALSE(Capture.DeviceOpen);
    AddDevice();
    UpdateStatus();
    EXPECT_EQ(Window.LastDeviceName, kDevice);
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Window.InputIndex, 1);
    EXPECT_EQ(Capture.DeviceNames[0], kDevice);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StatusWithoutDevice, DeviceThatAppearsUnderAnExitIsNotSetUp) {
    Transport.ExitUnderWay = true;
    AddDevice();
    UpdateStatus();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(Window.LastDeviceName, "");
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 0);
}

TEST_F(Status, LosingTheDeviceEndsARecordingAndKeepsWhatWasRecorded) {
    for (bool mp3 : {false, true}) {
        UseFormat(mp3);
        if (waveInGetNumDevs() == 0) AddDevice();
        Ticks(1);
        messages.clear();
        StartRecording();
        ASSERT_TRUE(Transport.Recording) << mp3;
        const std::string file = Selection.CurrentFile;
        Ticks(30);
        RemoveDevice();
        UpdateStatus();
        EXPECT_FALSE(Transport.Recording) << mp3;
        EXPECT_FALSE(Capture.DeviceOpen) << mp3;
        EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen) << mp3;
        EXPECT_EQ(winmm_virtual::OpenHandles(device), 0) << mp3;
        ASSERT_EQ(messages.size(), 1u) << mp3;
        EXPECT_NE(messages[0].find(FileTitleOf(file)), std::string::npos) << messages[0];
        const std::string bytes = testfiles::ReadFile(file);
        if (!mp3) {
            // A finished WAV file: its header gives the data that follows it, 2 s and more.
            ASSERT_GE(bytes.size(), 44u + 352800u);
            std::uint32_t data = 0;
            std::memcpy(&data, bytes.data() + 40, 4);
            EXPECT_EQ(data, bytes.size() - 44);
        } else {
            EXPECT_GT(bytes.size(), 10000u);
        }
        // The folder is listed again with the recording in it.
        EXPECT_GE(FileList.FileCount, 1) << mp3;
        UpdateStatus();
        EXPECT_EQ(messages.size(), 1u) << mp3;
    }
}

// A recording, WAV or MP3, whose own device goes away or falls silent while the program runs on.
class StatusRecordingInput : public Status, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        Status::SetUp();
        UseFormat(GetParam());
        Ticks(1);
        messages.clear();
        StartRecording();
        ASSERT_TRUE(Transport.Recording);
        file = Selection.CurrentFile;
    }
    // Recording-timer ticks on which the device delivers nothing, then a status tick.
    void QuietTicks(int count) {
        for (int k = 0; k < count; ++k) RecordingTimerTick();
        UpdateStatus();
    }
    std::string GoneMessage() const {
        return "The recording device has gone. The recording has been stopped; " +
               FileTitleOf(file) + " keeps what was recorded.";
    }
    // The file holds exactly the given seconds: a WAV file whose header counts every byte of
    // it, or an MP3 file that decodes to that length.
    void ExpectFileHolds(double seconds) {
        const std::string bytes = testfiles::ReadFile(file);
        if (!GetParam()) {
            ASSERT_GE(bytes.size(), 44u);
            std::uint32_t riff = 0, data = 0;
            std::memcpy(&riff, bytes.data() + 4, 4);
            std::memcpy(&data, bytes.data() + 40, 4);
            EXPECT_EQ(data, bytes.size() - 44);
            EXPECT_EQ(riff, data + 36);
            EXPECT_EQ(data, static_cast<std::uint32_t>(std::lround(seconds * 10)) * 17640u);
        } else {
            const auto decoded =
                testmp3::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_NEAR(static_cast<double>(decoded.Frames()) / 44100, seconds, 0.1);
        }
    }
    std::string file;
};

// The recording's own device goes while another stays (a USB microphone pulled from a laptop
// that has its own): the recording ends at the next status tick with one message, the file keeps
// what was captured, monitoring comes back on the device that stays, and the restart for the
// changed device 0 follows once the message is closed, not from a tick under it.
TEST_P(StatusRecordingInput, ItsDeviceGoneWhileAnotherStaysEndsItThenTheProgramRestarts) {
    winmm_virtual::AddDevice("Built-in Microphone", kAllFormats);
    Ticks(30);
    winmm_virtual::RemoveDevice(device);
    bass_virtual::SetCaptureDevices({InputsOf("Built-in Microphone")});
    bool watchedUnderTheMessage = false;
    onMessage = [&](const std::string& text) {
        if (text == kRestartMessage) return;
        for (int k = 0; k < 3; ++k) {
            RecordingTimerTick();
            UpdateStatus();
        }
        watchedUnderTheMessage = !started.empty() || Capture.DeviceOpen;
    };
    UpdateStatus();
    onMessage = nullptr;
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(watchedUnderTheMessage);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], GoneMessage());
    EXPECT_TRUE(Restarted());
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.DeviceName, "Built-in Microphone");
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 1);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_GE(FileList.FileCount, 1);
    ExpectFileHolds(3.0);
}

// A device that stays but delivers nothing (suspended, stuck): five seconds of polls without a
// byte end the recording as if it had gone; a delivery in between starts the count again.
// Device 0 is the same, so monitoring goes on there and nothing restarts.
TEST_P(StatusRecordingInput, SecondsWithoutInputEndIt) {
    Ticks(10);
    QuietTicks(kSilentInputPolls - 1);
    RecTicks(1);
    QuietTicks(kSilentInputPolls - 1);
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
    QuietTicks(1);
    EXPECT_FALSE(Transport.Recording);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], GoneMessage());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 1);
    ExpectFileHolds(1.1);
    Ticks(2);
    EXPECT_EQ(messages.size(), 1u);
}

// A paused recording still receives, so a long pause does not end it; its device gone does, and
// the file keeps what was recorded before the pause.
TEST_P(StatusRecordingInput, APausedRecordingIsNotSilentAndEndsWhenItsDeviceGoes) {
    Ticks(25);
    TogglePause();
    ASSERT_TRUE(Transport.Paused);
    Ticks(2 * kSilentInputPolls);
    EXPECT_TRUE(Transport.Recording);
    EXPECT_TRUE(messages.empty());
    winmm_virtual::AddDevice("Built-in Microphone", kAllFormats);
    winmm_virtual::RemoveDevice(device);
    bass_virtual::SetCaptureDevices({InputsOf("Built-in Microphone")});
    UpdateStatus();
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Transport.Paused);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], GoneMessage());
    EXPECT_TRUE(Restarted());
    ExpectFileHolds(2.5);
}

INSTANTIATE_TEST_SUITE_P(Formats, StatusRecordingInput, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mp3" : "Wav"; });

TEST_F(Status, FailedMonitorOpenIsToldOnceAndNotStackedWhileItsMessageIsShown) {
    RemoveDevice();
    UpdateStatus();
    // The same device comes back refusing the monitoring format.
    AddDevice(kDevice, 0x7FF);
    int nested = 0;
    onMessage = [&](const std::string&) {
        // Ticks keep coming while the message is shown.
        if (nested++ < 3) UpdateStatus();
    };
    UpdateStatus();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(Capture.DeviceOpen);
    onMessage = nullptr;
    UpdateStatus();
    UpdateStatus();
    EXPECT_EQ(messages.size(), 1u);
    // Once the device has changed or gone, it is tried again.
    RemoveDevice();
    UpdateStatus();
    AddDevice();
    UpdateStatus();
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(messages.size(), 1u);
}

// --- Before Windows 6 ---

class StatusBeforeVista : public Status {
  protected:
    void SetUp() override {
        Status::SetUp();
        Window.VistaOrLater = false;
    }
};

TEST_F(StatusBeforeVista, ChangedDeviceMovesMonitoringThereButNotDuringARecording) {
    UpdateStatus();
    // Start-up switched input 0 on: it is the first active one.
    EXPECT_EQ(Window.InputIndex, 0);
    EXPECT_EQ(form1->Caption(), std::string("Zembrel - Microphone (") + kDevice + ")");
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    RenameDevice("USB Microphone");
    Ticks(2);
    EXPECT_EQ(Window.LastDeviceName, kDevice);
    EXPECT_TRUE(Transport.Recording);
    StopAll();
    UpdateStatus();
    EXPECT_EQ(Window.LastDeviceName, "USB Microphone");
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 1);
    // The next tick finds the new device's first active input (its input 0 is off) and its
    // level moves the volume thumb.
    UpdateStatus();
    EXPECT_EQ(Window.InputIndex, 1);
    EXPECT_EQ(form1->Caption(), "Zembrel - Line In (USB Microphone)");
    EXPECT_EQ(form1->ImageVol->Left(), 228 + 36);
    EXPECT_TRUE(started.empty());
}

// The recording's device goes while another stays: the recording ends with its message and
// monitoring moves to the device that is now device 0, without a restart.
TEST_F(StatusBeforeVista, ARecordingWhoseDeviceGoesEndsAndMonitoringMovesOn) {
    UseFormat(false);
    UpdateStatus();
    messages.clear();
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    const std::string file = Selection.CurrentFile;
    Ticks(10);
    winmm_virtual::AddDevice("Built-in Microphone", kAllFormats);
    winmm_virtual::RemoveDevice(device);
    bass_virtual::SetCaptureDevices({InputsOf("Built-in Microphone")});
    UpdateStatus();
    EXPECT_FALSE(Transport.Recording);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(FileTitleOf(file)), std::string::npos) << messages[0];
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Window.LastDeviceName, "Built-in Microphone");
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 1);
    EXPECT_TRUE(started.empty());
    Ticks(2);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(StatusBeforeVista, WithoutADeviceTheWatchIsSkipped) {
    UpdateStatus();
    const std::string caption = form1->Caption();
    RemoveDevice();
    form1->ImageVol->SetLeft(300);
    UpdateStatus();
    EXPECT_EQ(form1->Caption(), caption);
    EXPECT_EQ(form1->ImageVol->Left(), 300);
}

}  // namespace
}  // namespace playback_test
