// The main window offscreen, built from its form as the program builds it, on the virtual
// capture device and the audio library's virtual output: a recordings folder of its own, WAV
// files written into it, message boxes and program starts noted instead of shown or run, the
// window's timers stopped so that the test runs every tick itself, and the mouse driven through
// the widgets with the pointer placed on the screen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graph.h"
#include "engine/MP3Record.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "platform/winmm/virtual.h"
#include "tests/support/bass.h"
#include "tests/support/files.h"
#include "tests/support/system_calls.h"
#include "tests/support/wave_format.h"
#include "window/Images.h"
#include "window/Playback.h"
#include "window/Status.h"
#include "window/Transport.h"
#include "window/main.h"

inline void InitPlaybackTestSkin() {
    Q_INIT_RESOURCE(skin);
}

namespace playback_test {

constexpr const char* kDevice = "Virtual Line In";
using testwinmm::kAllFormats;

inline QApplication& App() {
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "playback_test";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        InitPlaybackTestSkin();
        return a;
    }();
    return *instance;
}

// The audio library's recording inputs of a capture device: input 0 off, input 1 on at 40.
inline bass_virtual::CaptureDevice InputsOf(const std::string& name) {
    bass_virtual::CaptureDevice d;
    d.name = name;
    d.master = {"Master", false, 80};
    d.inputs = {{"Microphone", true, 10}, {"Line In", false, 40}};
    return d;
}

// Each sample holds its frame number divided by 100 (the same in both channels): a recording
// tells when its samples were captured.
inline std::int16_t Coarse(std::uint64_t frame, int) {
    return static_cast<std::int16_t>(frame / 100);
}

class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ResetSharedState();
        folder = dir / "records";
        std::filesystem::create_directories(folder);
        SetSettingsFileName(dir / "zembrelapp.INI");
        LoadSettings();
        Folders.CurrentFolder = folder;
        SaveSettings();
        ResetSharedState();

        winmm_virtual::Use();
        bass_virtual::Use();
        // The transport puts the window's own in when a recording starts.
        wavWindowCalls.emplace(WRecordWindow, WRecordWindowCalls{});
        mp3WindowCalls.emplace(Mp3RecordWindow, Mp3RecordWindowCalls{});
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            if (onMessage) onMessage(call.text);
                            return mrOk;
                        }});
        programs.emplace(
            WinSystem,
            WinSystemCalls{.StartProgram = [this](const std::vector<std::string>& argv) -> UINT {
                started.push_back(argv);
                return 33;
            }});
        statusCalls.emplace(StatusSystem, StatusSystemCalls{});
        transportCalls.emplace(TransportSystem, TransportSystemCalls{});
    }

    void TearDown() override {
        onMessage = nullptr;
        if (form1 != nullptr) StopAll();
        CloseCaptureDevice();
        delete form2;
        delete form1;
        form1 = nullptr;
        form2 = nullptr;
        dialogs.reset();
        programs.reset();
        statusCalls.reset();
        transportCalls.reset();
        wavWindowCalls.reset();
        mp3WindowCalls.reset();
        SetSettingsFileName("");
        bass_virtual::UseSoundServer();
        winmm_virtual::UseSoundServer();
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        ReleaseFilesState();
        ReleaseSharedState();
    }

    // Device 0 on both layers: the wave-input device and its recording inputs.
    void AddDevice(const std::string& name = kDevice, DWORD formats = kAllFormats) {
        device = winmm_virtual::AddDevice(name, formats);
        bass_virtual::SetCaptureDevices({InputsOf(name)});
    }
    void RenameDevice(const std::string& name) {
        winmm_virtual::RenameDevice(device, name);
        bass_virtual::SetCaptureDevices({InputsOf(name)});
    }
    void RemoveDevice() {
        winmm_virtual::RemoveDevice(device);
        bass_virtual::SetCaptureDevices({});
    }

    // The forms in the program's order, with the timers stopped: the test runs the ticks.
    void Create() {
        form1 = new TForm1();
        form2 = new TForm2();
        form1->TimerRec->SetEnabled(false);
        form1->TimerStatus->SetEnabled(false);
    }

    // A WAV file of pattern samples in the recordings folder; its PCM is kept in pcm.
    std::string WriteWav(const std::string& name, std::uint32_t rate, std::uint16_t channels,
                         std::uint16_t bits, std::size_t frames) {
        pcm = testbass::Pattern(channels, bits, frames);
        const std::string path = folder / name;
        testbass::WriteBytes(path, testbass::WavFile(rate, channels, bits, pcm));
        return path;
    }

    void Play(const std::string& path) {
        Selection.CurrentFile = path;
        PlayCurrentFile();
    }

    // Recording-timer ticks of 100 ms: the device delivers 100 ms to every open handle and the
    // output's clock moves on as far.
    void RecTicks(int count) {
        for (int k = 0; k < count; ++k) {
            winmm_virtual::DeliverMs(device, 100, Coarse);
            bass_virtual::Advance(100);
            RecordingTimerTick();
        }
    }

    // --- The mouse, with the pointer placed on the screen first ---

    void Mouse(TControl* c, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys, QPoint global) {
        QCursor::setPos(global);
        QWidget* w = c->Widget();
        const QPoint local = w->mapFromGlobal(global);
        QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, keys);
        QApplication::sendEvent(w, &e);
    }
    // Presses the left button on the thumb, moves the pointer dx pixels and keeps it pressed.
    void Drag(TImage* thumb, int dx) {
        Mouse(thumb, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart);
        Mouse(thumb, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart + QPoint(dx, 0));
    }
    void Release(TImage* thumb, int dx) {
        Mouse(thumb, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
              kDragStart + QPoint(dx, 0));
    }
    // Drags the thumb so that its left edge asks for left.
    void DragTo(TImage* thumb, int left) { Drag(thumb, left - thumb->Left()); }

    static bool SamePicture(const TImage* a, const TImage* b) {
        return a->Picture()->Bitmap().Image() == b->Picture()->Bitmap().Image();
    }

    static inline const QPoint kDragStart{700, 400};

    testfiles::TempDir dir;
    std::filesystem::path folder;
    UINT device = 0;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
    std::vector<std::uint8_t> pcm;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    std::optional<testsupport::ScopedSystemCalls<WRecordWindowCalls>> wavWindowCalls;
    std::optional<testsupport::ScopedSystemCalls<Mp3RecordWindowCalls>> mp3WindowCalls;
    std::optional<testsupport::ScopedSystemCalls<WinSystemCalls>> programs;
    std::optional<testsupport::ScopedSystemCalls<StatusSystemCalls>> statusCalls;
    std::optional<testsupport::ScopedSystemCalls<TransportSystemCalls>> transportCalls;
    std::function<void(const std::string&)> onMessage;
    std::vector<std::vector<std::string>> started;
};

}  // namespace playback_test
