// The recorder's window in this process under the private X display, on the private sound
// server: a file recorded through the window is played with the play button, its thumbs are
// dragged with the pointer through the X server, and the status display follows; a change of
// the default source makes the program start itself again, after letting go of its hot keys.
// With ZEMBREL_SCREENSHOTS set, the screenshots are kept in that folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"
#include "tests/support/signals.h"
#include "tests/support/system_calls.h"
#include "tests/support/whole_window.h"
#include "tests/support/winmm.h"
#include "window/Images.h"
#include "window/Playback.h"
#include "window/Status.h"
#include "window/Transport.h"
#include "window/main.h"

// xcb after Qt.
#include <xcb/xcb.h>
#include <optional>

void InitPlaybackE2eSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testqt::Pump;
using testqt::PumpUntil;

constexpr int kRate = 44100;

QApplication* App() {
    static QApplication* instance =
        testqt::NewApplication("xcb", "playback_e2e_test", InitPlaybackE2eSkin);
    return instance;
}

// Pseudo-random stereo samples at half scale: every stretch of a few frames occurs once.
std::vector<std::int16_t> Noise(double seconds) {
    return testsignals::Noise(static_cast<std::size_t>(seconds * kRate), 0x13579BDF, 17);
}

// The key symbols of F5, F7 and F9.
constexpr std::uint32_t kF5 = 0xFFC2, kF7 = 0xFFC4, kF9 = 0xFFC6;

// The key code that carries the symbol, from the keyboard mapping; 0 when none does.
xcb_keycode_t KeyCodeOf(xcb_connection_t* c, std::uint32_t symbol) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(first),
                                 static_cast<std::uint8_t>(count)),
        nullptr);
    if (map == nullptr) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int k = 0; k < count && found == 0; ++k) {
        for (int j = 0; j < per; ++j) {
            if (syms[k * per + j] == symbol) {
                found = static_cast<xcb_keycode_t>(first + k);
                break;
            }
        }
    }
    std::free(map);
    return found;
}

// Whether another X client can grab these keys now (it takes and gives them back at once).
bool KeysFree(const std::vector<std::uint32_t>& keys) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool free = true;
    for (std::uint32_t key : keys) {
        const xcb_keycode_t code = KeyCodeOf(c, key);
        if (code == 0) {
            free = false;
            continue;
        }
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, root, 0, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            free = false;
        } else {
            xcb_ungrab_key(c, code, root, 0);
        }
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return free;
}

bool Xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

class WholeWindow : public testwindow::WholeWindowTest {
  protected:
    WholeWindow() : WholeWindowTest(App) {}

    void TearDown() override {
        if (form1 != nullptr) StopAll();
        delete form2;
        delete form1;
        form1 = nullptr;
        form2 = nullptr;
        WholeWindowTest::TearDown();
    }

    // The window as the program starts it, recording WAV into the folder of its own.
    void Start() {
        SetSettingsFileName(root + "/zembrelapp.INI");
        LoadSettings();
        Folders.CurrentFolder = recordings;
        Settings.Wav = true;
        Settings.MP3 = false;
        Settings.SamplesPerSecond = kRate;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        View.ShowFileList = true;
        SaveSettings();
        ResetSharedState();
        form1 = new TForm1();
        form2 = new TForm2();
        form1->move(0, 0);
        form1->show();
        ASSERT_TRUE(Capture.DeviceOpen) << (messages.empty() ? "" : messages[0]);
        Pump(300ms);
    }

    // The middle of a component on the screen.
    static QPoint Centre(TControl* c) {
        QWidget* w = c->Widget();
        return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
    }
    static bool MoveTo(QPoint p) {
        return Xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }

    // Presses the left button on the thumb, moves it to the left edge given and lets go.
    void DragThumb(TImage* thumb, int left) {
        // The status tick may move the position thumb away between the look at its place and
        // the press (a slow machine): a press that missed it is let go and made again.
        QPoint from;
        int dx = 0;
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            from = Centre(thumb);
            dx = left - thumb->Left();
            Slider.DragStartX = -1;
            ASSERT_TRUE(MoveTo(from));
            ASSERT_TRUE(Xdotool({"mousedown", "1"}));
            Pump(100ms);
            caught = Slider.DragStartX >= 0;
            if (!caught) {
                ASSERT_TRUE(Xdotool({"mouseup", "1"}));
                Pump(100ms);
            }
        }
        ASSERT_TRUE(caught) << "the press never caught the thumb";
        ASSERT_TRUE(MoveTo(from + QPoint(dx / 2, 0)));
        Pump(50ms);
        ASSERT_TRUE(MoveTo(from + QPoint(dx, 0)));
        Pump(100ms);
        ASSERT_TRUE(Xdotool({"mouseup", "1"}));
        Pump(100ms);
    }

    QImage Screenshot(const char* name) const {
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (const char* keep = std::getenv("ZEMBREL_SCREENSHOTS")) {
            const QRect window(form1->mapToGlobal(QPoint(0, 0)), form1->size());
            shot.copy(window).save(QString::fromUtf8(keep) + "/" + name);
        }
        return shot;
    }

    static QRect OnScreen(TControl* c) {
        QWidget* w = c->Widget();
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }

    static int PixelsOf(const QImage& shot, const QRect& area, QRgb colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
            }
        }
        return n;
    }

    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
};

TEST_F(WholeWindow, RecordedFilePlaysWithMovingThumbCaptionStatusAndMetersFromTheFile) {
    Start();
    {
        testwinmm::Player player(Noise(6.5), kRate, 2);
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(PumpUntil([] { return Meter.PeakLeft > 4000; }, 8s)) << "no signal";
        ASSERT_TRUE(Xdotool({"key", "F5"}));
        ASSERT_TRUE(PumpUntil([] { return Transport.Recording; }, 2s)) << "F5 did not record";
        Pump(5s);
        ASSERT_TRUE(Xdotool({"key", "F9"}));
        ASSERT_TRUE(PumpUntil([] { return !Transport.Recording; }, 2s)) << "F9 did not stop";
    }
    const auto file = wrecord_test::ReadSoundFile(recordings + "/record001.wav");
    ASSERT_GT(file.frames, 4 * kRate);
    std::vector<std::int16_t> left;
    for (std::size_t i = 0; i < file.samples.size(); i += 2) left.push_back(file.samples[i]);
    Pump(600ms);  // the status tick after the stop

    // The file in hand, as a choice in the file list leaves it; then the play button.
    Selection.CurrentFile = "record001.wav";
    ASSERT_TRUE(MoveTo(Centre(form1->ImagePlay)));
    ASSERT_TRUE(Xdotool({"click", "1"}));
    ASSERT_TRUE(PumpUntil([] { return Transport.Playing; }, 2s)) << "the play button did nothing";
    const std::string duration = Playback.DurationText;
    EXPECT_TRUE(duration == "00:00:05" || duration == "00:00:04") << duration;

    // The volume thumb stands for the output volume at 100; dragged to 273 it gives 50.
    ASSERT_TRUE(PumpUntil([&] { return form1->ImageVol->Left() == 318; }, 1500ms));
    DragThumb(form1->ImageVol, 273);
    EXPECT_EQ(form1->ImageVol->Left(), 273);
    EXPECT_EQ(BASS_GetVolume(), 50u);

    // While it plays: the thumb moves on, the caption names the file and its length, the
    // status word reads "Playing" in its colour, and each block on the meters is a stretch of
    // the file (the capture hears it at half the volume, so it could not be that).
    std::vector<int> lefts;
    int fromFile = 0, blocks = 0;
    Pump(1500ms, [&] {
        if (lefts.empty() || lefts.back() != form1->ImagePos->Left()) {
            lefts.push_back(form1->ImagePos->Left());
        }
    });
    for (int k = 0; k < 5; ++k) {
        Pump(220ms);
        if (BASS_ChannelIsActive(Playback.PlayStream) != BASS_ACTIVE_PLAYING) continue;
        ++blocks;
        const auto n = static_cast<std::ptrdiff_t>(Playback.PlayBlockSamples);
        if (std::search(left.begin(), left.end(), Meter.LeftSamples.begin(),
                        Meter.LeftSamples.begin() + n) != left.end()) {
            ++fromFile;
        }
    }
    EXPECT_GE(lefts.size(), 2u);
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
    EXPECT_GT(lefts.back(), 338);
    EXPECT_EQ(form1->Caption(), "Zembrel - record001.wav   " + duration);
    EXPECT_EQ(form1->LabStatus->Caption(), "Playing");
    EXPECT_EQ(form1->LabStatus->Font().Color(), RGB(80, 150, 100));
    EXPECT_EQ(form1->LabFile->Caption(), "record001.wav");
    EXPECT_GE(blocks, 3);
    EXPECT_EQ(fromFile, blocks);
    const QImage playing = Screenshot("playback-playing.png");
    EXPECT_GT(PixelsOf(playing, OnScreen(form1->LabStatus), qRgb(80, 150, 100)), 10);

    // A drag of the position thumb seeks on release to the place of its left edge: far back
    // or far ahead of where the playback is.
    const QWORD before = BASS_ChannelGetPosition(Playback.PlayStream);
    const int seekLeft = form1->ImagePos->Left() < 413 ? 470 : 350;
    const auto target = static_cast<QWORD>(SeekTargetAt(seekLeft));
    DragThumb(form1->ImagePos, seekLeft);
    const QWORD after = BASS_ChannelGetPosition(Playback.PlayStream);
    EXPECT_GE(after + 4, target) << before << " " << seekLeft << " " << Playback.PlayLength;
    EXPECT_LT(after, target + 176400 / 2)
        << before << " " << seekLeft << " " << Playback.PlayLength;
    Screenshot("playback-seek.png");

    // Heard to its end: the playback is over within a tick, and one tick later all is at rest.
    ASSERT_TRUE(PumpUntil([] { return !Transport.Playing; }, 6s)) << "the playback never ended";
    Pump(1100ms);
    EXPECT_EQ(form1->ImagePos->Left(), 338);
    EXPECT_EQ(form1->LabTime->Caption(), "00:00:00");
    EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");
    EXPECT_EQ(form1->Caption(), "Zembrel - " + Window.InputCaption);
    EXPECT_TRUE(messages.empty()) << messages.front();
    Screenshot("playback-ended.png");
}

// A second null sink whose monitor becomes the default source: device 0 changes.
class OtherSource {
  public:
    OtherSource() {
        const std::string out =
            testwinmm::Run({"pactl", "load-module", "module-null-sink", "sink_name=zembrel_other",
                            "sink_properties=device.description=Zembrel-Other-Sink"});
        module_ = out.substr(0, out.find_first_of("\r\n"));
    }
    ~OtherSource() {
        testwinmm::Run({"pactl", "set-default-source", "zembrel_sink.monitor"});
        if (!module_.empty()) testwinmm::Run({"pactl", "unload-module", module_});
    }
    OtherSource(const OtherSource&) = delete;
    OtherSource& operator=(const OtherSource&) = delete;
    bool Loaded() const { return !module_.empty(); }
    static bool MakeDefault() {
        int status = -1;
        testwinmm::Run({"pactl", "set-default-source", "zembrel_other.monitor"}, &status);
        return status == 0;
    }

  private:
    std::string module_;
};

TEST_F(WholeWindow, ChangedDefaultSourceRestartsTheProgramWhichFindsTheHotKeysFree) {
    Start();
    const std::vector<std::uint32_t> keys = {kF5, kF7, kF9};
    ASSERT_FALSE(KeysFree(keys)) << "the window does not hold its hot keys";
    std::vector<std::vector<std::string>> started;
    bool keysFreeAtStart = false;
    testsupport::ScopedSystemCalls programs(
        WinSystem,
        WinSystemCalls{.StartProgram = [&](const std::vector<std::string>& argv) -> UINT {
            started.push_back(argv);
            keysFreeAtStart = KeysFree(keys);
            return 33;
        }});
    OtherSource other;
    ASSERT_TRUE(other.Loaded());
    const std::string before = Window.LastDeviceName;
    ASSERT_TRUE(OtherSource::MakeDefault());
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 5s)) << "no restart";
    EXPECT_NE(Capture.DeviceName, before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kRestartMessage);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::vector<std::string>{ExecutablePath()});
    EXPECT_TRUE(keysFreeAtStart);
    EXPECT_FALSE(form1->TimerStatus->Enabled());
    // The tick is off: nothing more happens.
    Pump(1200ms);
    EXPECT_EQ(started.size(), 1u);
}

}  // namespace
