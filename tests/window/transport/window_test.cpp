// The transport in the main window, offscreen: the skin buttons, the hot-key messages and the
// recording timer reach the routines; the time labels show the clock; both ways out stop a
// recording first; and a playing file feeds the meters from a block of its own.
#include <QMouseEvent>
#include <fstream>
#include <tuple>

#include "library/Files.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win/Windows.h"
#include "tests/support/bass.h"
#include "tests/window/transport/fixture.h"
#include "window/Images.h"
#include "window/main.h"

void InitTransportTestSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace transport_test {
namespace {

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPoint at(5, 5);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Click(TControl* button) {
    Send(button->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    Send(button->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

bool SamePicture(const TImage* a, const TImage* b) {
    return a->Picture()->Bitmap().Image() == b->Picture()->Bitmap().Image();
}

class InWindow : public TransportFixture {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        static bool skin = (InitTransportTestSkin(), true);
        (void)skin;
        CloseCaptureDevice();
        // The settings the window starts with: this folder, WAV at 48 kHz (so that the
        // recording's device is told from the monitor's).
        settingsFile = folder.string() + ".INI";
        SetSettingsFileName(settingsFile);
        LoadSettings();
        Folders.CurrentFolder = folder.string();
        UseFormat(Format::Wav);
        Settings.SamplesPerSecond = 48000;
        SaveSettings();
        ResetSharedState();
        form1 = new TForm1();
        form2 = new TForm2();
        ASSERT_EQ(Folders.CurrentFolder, folder.string());
        ASSERT_TRUE(Monitoring());
        ASSERT_TRUE(messages.empty()) << messages.front();
    }
    void TearDown() override {
        delete form2;
        delete form1;
        SetSettingsFileName("");
        ReleaseFilesState();
        std::error_code ignored;
        std::filesystem::remove(settingsFile, ignored);
        TransportFixture::TearDown();
    }

    // Timer ticks through the window's own timer.
    void TimerTicks(int count) {
        for (int k = 0; k < count; ++k) {
            winmm_virtual::DeliverMs(device, 100, Coarse);
            tick += 100;
            form1->TimerRec->Timer();
        }
    }

    void HotKey(WPARAM id) {
        ASSERT_TRUE(PostMessageA(WindowHandle(form1), WM_HOTKEY, id, 0));
        QApplication::processEvents();
    }

    std::string settingsFile;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
};

TEST_F(InWindow, SkinButtonsRunTheTransportAndTheTimeLabelsFollowTheClock) {
    Click(form1->ImageRecord);
    ASSERT_TRUE(Transport.Recording);
    EXPECT_EQ(Capture.WaveFormat->nSamplesPerSec, 48000u);
    TimerTicks(25);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:02");
    EXPECT_EQ(form1->LabTime0->Caption(), "00:00:02");

    Click(form1->ImagePause);
    EXPECT_TRUE(Transport.Paused);
    TimerTicks(20);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:02");
    Click(form1->ImagePause);
    EXPECT_FALSE(Transport.Paused);
    TimerTicks(10);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:03");

    Click(form1->ImageRestart);
    TimerTicks(12);
    EXPECT_EQ(form1->LabTime0->Caption(), "00:00:01");

    Click(form1->ImagePlay);  // refused while recording
    EXPECT_FALSE(Transport.Playing);

    Click(form1->ImageStop);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_TRUE(Monitoring());
    // The new file is listed and in the grid.
    ASSERT_EQ(FileList.FileCount, 1);
    EXPECT_EQ(FileList.FileNames[1], "record001.wav");
    EXPECT_NE(form1->SGridFiles->Cell(0, 1).find("record001.wav"), std::string::npos)
        << form1->SGridFiles->Cell(0, 1);
    const auto info = wrecord_test::ReadSoundFile(Path("record001.wav"));
    EXPECT_EQ(info.rate, 48000);
    EXPECT_NEAR(static_cast<double>(info.frames) / 48000, 1.2, 0.15);
    EXPECT_TRUE(messages.empty());
}

TEST_F(InWindow, HotKeyMessagesRunTheirRoutinesOnce) {
    HotKey(kHotKeyRecord);
    ASSERT_TRUE(Transport.Recording);
    TimerTicks(5);
    HotKey(kHotKeyRecord);
    HotKey(104);
    EXPECT_TRUE(Transport.Recording);
    EXPECT_FALSE(Transport.Paused);
    HotKey(kHotKeyPause);
    EXPECT_TRUE(Transport.Paused);
    HotKey(kHotKeyPause);
    EXPECT_FALSE(Transport.Paused);
    HotKey(kHotKeyPause);
    HotKey(kHotKeyStop);
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"record001.wav"});
}

// Both ways out end the recording with its final header before the device closes and the
// settings are written.
TEST_F(InWindow, BothWaysOutStopTheRecordingFirst) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "close" : "exit");
        messages.clear();
        Transport.ExitUnderWay = false;  // the program runs again
        DialogSystem.Message = [this](const MessageBoxCall& call) {
            messages.push_back(call.text);
            return mrYes;
        };
        OpenMonitor();
        StartRecording();
        ASSERT_TRUE(Transport.Recording);
        TimerTicks(12);
        if (way == 0) {
            form1->show();
            form1->close();
            EXPECT_FALSE(form1->isVisible());
        } else {
            form1->menuExitClick();
        }
        EXPECT_FALSE(Transport.Recording);
        EXPECT_FALSE(Capture.DeviceOpen);
        ASSERT_EQ(messages.size(), 1u);
        const std::string file = Path(way == 0 ? "record001.wav" : "record002.wav");
        const auto bytes = wrecord_test::ReadAll(file);
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(wrecord_test::Le32(bytes, 40), bytes.size() - 44);
        EXPECT_EQ(wrecord_test::Le32(bytes, 4), bytes.size() - 8);
    }
}

// Format values in the settings file that no device takes, negative ones among them (their block
// align wraps in 16 bits into buffers of gigabytes): F5 gives the format message at once, and
// nothing is sized from them; the ring, the sample arrays and the sizes stay the monitor's.
TEST_F(InWindow, AFormatNoDeviceTakesIsRefusedBeforeAnythingIsSized) {
    const struct {
        const char* key;
        std::int32_t value;
    } cases[] = {
        {"Channels", -2},
        {"BitsPerSample", -16},
        {"SamplesPerSecond", -44100},
        {"SamplesPerSecond", 2147483647},
        {"Channels", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
        {
            TIniFile ini(settingsFile);
            ini.WriteInteger("Record Settings", "SamplesPerSecond", 48000);
            ini.WriteInteger("Record Settings", "BitsPerSample", 16);
            ini.WriteInteger("Record Settings", "Channels", 2);
            ini.WriteInteger("Record Settings", c.key, c.value);
        }
        // The program started again on that file.
        delete form2;
        delete form1;
        CloseCaptureDevice();
        ResetSharedState();
        form1 = new TForm1();
        form2 = new TForm2();
        ASSERT_TRUE(Settings.Wav);
        ASSERT_TRUE(Monitoring());
        const std::size_t ring = Capture.CaptureRing.size();
        const std::size_t ringCapacity = Capture.CaptureRing.capacity();
        const std::size_t samples = Meter.LeftSamples.size();
        const auto sizes =
            std::make_tuple(Capture.BufferSamples, Capture.BlockAlign, Capture.BytesPerSecond,
                            Capture.BufferBytes, Capture.HalfRingBytes);
        messages.clear();
        HotKey(kHotKeyRecord);
        EXPECT_EQ(messages,
                  std::vector<std::string>{"The sound input device cannot record in this format."});
        EXPECT_FALSE(Transport.Recording);
        EXPECT_TRUE(FilesInFolder().empty());
        EXPECT_EQ(Capture.CaptureRing.size(), ring);
        EXPECT_EQ(Capture.CaptureRing.capacity(), ringCapacity);
        EXPECT_EQ(Meter.LeftSamples.size(), samples);
        EXPECT_EQ(Meter.RightSamples.size(), samples);
        EXPECT_EQ(std::make_tuple(Capture.BufferSamples, Capture.BlockAlign, Capture.BytesPerSecond,
                                  Capture.BufferBytes, Capture.HalfRingBytes),
                  sizes);
        form1->TimerStatus->Timer();  // the device watch brings monitoring back
        EXPECT_TRUE(Monitoring());
    }
}

// A recording format the device refuses (a hand-edited settings file) starts nothing, also when
// the status tick reopens monitoring while the refusal's message is on screen: no file, the
// status, the clock and the folder line stay idle, and the exit asks no question.
TEST_F(InWindow, ARefusedRecordingFormatStartsNothing) {
    const struct {
        const char* name;
        std::int32_t rate;
        std::uint16_t bits, channels;
    } cases[] = {
        {"SamplesPerSecond=0", 0, 16, 2},
        {"BitsPerSample=7", 48000, 7, 2},
        {"Channels=0", 48000, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        Transport.ExitUnderWay = false;  // the program runs again
        Settings.SamplesPerSecond = c.rate;
        Settings.BitsPerSample = c.bits;
        Settings.Channels = c.channels;
        // The status timer keeps firing while a message box is open.
        DialogSystem.Message = [this](const MessageBoxCall& call) {
            messages.push_back(call.text);
            form1->TimerStatus->Timer();
            return mrOk;
        };
        HotKey(kHotKeyRecord);
        DialogSystem.Message = [this](const MessageBoxCall& call) {
            messages.push_back(call.text);
            return mrNo;
        };
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "The sound input device cannot record in this format.");
        EXPECT_FALSE(Transport.Recording);
        EXPECT_TRUE(FilesInFolder().empty());
        EXPECT_TRUE(Monitoring());  // reopened by the status tick, not by the start
        TimerTicks(25);
        form1->TimerStatus->Timer();
        EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");
        EXPECT_EQ(form1->LabTime->Caption(), "00:00:00");
        EXPECT_EQ(form1->LabFolder->Caption(), Folders.CurrentFolder);
        EXPECT_EQ(form1->LabFile->Caption(), "");
        EXPECT_TRUE(FilesInFolder().empty());

        // Nothing to interrupt: the exit asks no question.
        form1->menuExitClick();
        EXPECT_EQ(messages.size(), 1u);
        OpenMonitor();
    }
}

// Once an exit has begun, the record commands that arrive while it lets messages run (the
// question, the pause before the device closes, the boxes of a failed settings write) start
// nothing: the program ends with the one recording finished and no other file.
TEST_F(InWindow, NoRecordingStartsOnceAnExitHasBegun) {
    const std::string notAFolder = folder.string() + "-file";
    { std::ofstream(notAFolder) << "x"; }
    const struct {
        const char* name;
        bool close;         // the close box; else File > Exit
        bool settingsFail;  // the settings cannot be written; the user quits anyway
    } cases[] = {
        {"close", true, false},
        {"File > Exit", false, false},
        {"close, settings not written", true, true},
        {"File > Exit, settings not written", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        Transport.ExitUnderWay = false;  // the program runs again
        messages.clear();
        SetSettingsFileName(c.settingsFail ? notAFolder + "/zembrelapp.INI" : settingsFile);
        auto record = [this] {
            DispatchHotKey(kHotKeyRecord);
            Click(form1->ImageRecord);
        };
        DialogSystem.Message = [this, record](const MessageBoxCall& call) {
            messages.push_back(call.text);
            record();
            return mrYes;
        };
        OpenMonitor();
        StartRecording();
        ASSERT_TRUE(Transport.Recording);
        const std::string file = Path(RecordFileTitle(n, ".wav"));
        TimerTicks(12);
        onPump = record;
        if (c.close) {
            form1->show();
            form1->close();
            EXPECT_FALSE(form1->isVisible());
        } else {
            form1->menuExitClick();
        }
        onPump = nullptr;
        record();
        EXPECT_FALSE(Transport.Recording);
        EXPECT_FALSE(Capture.DeviceOpen);
        EXPECT_EQ(messages.size(), c.settingsFail ? 3u : 1u);
        EXPECT_FALSE(std::filesystem::exists(Path(RecordFileTitle(n + 1, ".wav"))));
        const auto bytes = wrecord_test::ReadAll(file);
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(wrecord_test::Le32(bytes, 40), bytes.size() - 44);
    }
    std::filesystem::remove(notAFolder);
}

// A program that ends by a way that did not stop the recording still finishes its file with
// the final sizes, as a stop does.
TEST_F(InWindow, AProgramThatEndsWhileRecordingFinishesTheFile) {
    StartRecording();
    ASSERT_TRUE(Transport.Recording);
    TimerTicks(25);  // one half appended, five more buffers full
    delete form2;
    form2 = nullptr;
    delete form1;
    form1 = nullptr;
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(WavWriter.WavStream, nullptr);
    const auto info = wrecord_test::ReadSoundFile(Path("record001.wav"));
    EXPECT_EQ(info.rate, 48000);
    EXPECT_NEAR(static_cast<double>(info.frames) / 48000, 2.5, 0.15);
    const auto bytes = wrecord_test::ReadAll(Path("record001.wav"));
    EXPECT_EQ(wrecord_test::Le32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(wrecord_test::Le32(bytes, 4), bytes.size() - 8);
    StartRecording();  // the program is gone: nothing starts
    EXPECT_FALSE(Transport.Recording);
}

TEST_F(InWindow, StopEndsAPlaybackAndGivesTheVolumeThumbTheRecordingPicture) {
    Transport.Playing = true;
    Transport.Paused = true;
    form1->ImageVol->Picture()->Assign(form2->ImageHPlay1->Picture());
    ASSERT_FALSE(SamePicture(form1->ImageVol, form2->ImageHRec1));
    Click(form1->ImageStop);
    EXPECT_FALSE(Transport.Playing);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1));
}

// While a file plays, each tick analyses a block of what is heard now, read into memory of its
// own; the capture ring is neither polled nor written.
TEST_F(InWindow, APlayingFileFeedsTheMetersFromItsOwnBlock) {
    const auto pcm = testbass::Pattern(2, 16, std::size_t{44100} * 3);
    const std::string file = folder.string() + "-play.wav";
    testbass::WriteBytes(file, testbass::WavFile(44100, 2, 16, pcm));
    Selection.CurrentFile = file;
    Click(form1->ImagePlay);
    ASSERT_TRUE(Transport.Playing);
    ASSERT_EQ(BASS_ChannelIsActive(Playback.PlayStream), BASS_ACTIVE_PLAYING);
    Click(form1->ImageRecord);  // refused while playing
    EXPECT_FALSE(Transport.Recording);
    bass_virtual::Advance(500);

    TimerTicks(1);  // the capture too gets its 100 ms
    const std::vector<std::uint8_t> ring = Capture.CaptureRing;
    const std::uint32_t shown = Capture.LastShownSequence;
    for (int k = 0; k < 5; ++k) {
        bass_virtual::Advance(100);
        form1->TimerRec->Timer();
        ASSERT_EQ(Playback.PlaybackBlock.size(), 17640u);
        // The block is what the library gives as heard now: the pattern, at 0.6 s and on.
        std::vector<std::uint8_t> heard(17640);
        BASS_ChannelGetData(Playback.PlayStream, heard.data(), 17640);
        EXPECT_EQ(Playback.PlaybackBlock, heard);
        int peak = 0;
        for (std::size_t at = 0; at + 4 <= heard.size(); at += 4) {
            const auto v = static_cast<std::int16_t>(heard[at] | (heard[at + 1] << 8));
            peak = std::max(peak, std::min(std::abs(static_cast<int>(v)), 32767));
        }
        EXPECT_GT(peak, 10000);
        EXPECT_EQ(Meter.PeakLeft, peak);
    }
    EXPECT_EQ(Capture.LastShownSequence, shown);
    EXPECT_TRUE(Capture.CaptureRing == ring);

    Click(form1->ImageStop);
    EXPECT_FALSE(Transport.Playing);
    EXPECT_EQ(BASS_ChannelIsActive(Playback.PlayStream), BASS_ACTIVE_STOPPED);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace transport_test
