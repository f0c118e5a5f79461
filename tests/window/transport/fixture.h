// The transport on the virtual capture device, offscreen: a clean program state in monitoring,
// a recordings folder of its own, a tick count the test moves, message boxes answered and
// noted, and the window's message runs observed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graph.h"
#include "engine/MP3Record.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/winmm/virtual.h"
#include "tests/engine/wrecord/fixture.h"
#include "tests/support/files.h"
#include "tests/support/system_calls.h"
#include "window/Transport.h"

namespace transport_test {

// Each sample holds its frame number divided by 100 (the same in both channels): a file's
// samples tell when they were captured, to within 100 frames, for the first 74 seconds.
inline std::int16_t Coarse(std::uint64_t frame, int) {
    return static_cast<std::int16_t>(frame / 100);
}

inline QApplication& App() {
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "transport_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

enum class Format { Wav, Mp3 };

inline std::string FormatName(Format f) {
    return f == Format::Wav ? "Wav" : "Mp3";
}

class TransportFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ResetSharedState();
        winmm_virtual::Use();
        device = winmm_virtual::AddDevice("Test microphone", wrecord_test::kAllFormats);
        bass_virtual::Use();
        BASS_Init(-1, 44100, 0, nullptr, nullptr);
        // The transport puts the window's own in when a recording starts.
        wavWindowCalls.emplace(WRecordWindow, WRecordWindowCalls{});
        mp3WindowCalls.emplace(Mp3RecordWindow, Mp3RecordWindowCalls{});
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            return mrOk;
                        }});
        Application->OnProcessMessages = [this] {
            if (onPump) onPump();
        };
        transportCalls.emplace(TransportSystem,
                               TransportSystemCalls{.TickCount = [this] { return tick; }});
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : test) {
            if (ch == '/') ch = '_';  // parameterised names: one folder, removed whole
        }
        folder = std::filesystem::temp_directory_path() /
                 ("transport-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Folders.CurrentFolder = folder.string();
        std::filesystem::current_path(folder);
        UseFormat(Format::Wav);
        CreateMeterCharts(nullptr);
        LayoutCharts();
        OpenMonitor();  // as start-up leaves it
    }

    void TearDown() override {
        onPump = nullptr;
        StopAll();
        CloseCaptureDevice();
        dialogs.reset();
        Application->OnProcessMessages = nullptr;
        transportCalls.reset();
        wavWindowCalls.reset();
        mp3WindowCalls.reset();
        DestroyMeterCharts();
        ResetSharedState();
        winmm_virtual::UseSoundServer();
        BASS_Free();
        bass_virtual::UseSoundServer();
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    void UseFormat(Format f) {
        Settings.Wav = f == Format::Wav;
        Settings.MP3 = f == Format::Mp3;
        Settings.SamplesPerSecond = 44100;
        Settings.BitsPerSample = 16;
        Settings.Channels = 2;
        Settings.BitRate = 128;
        Settings.Mode = 1;
        Settings.VBR = 0;
        Settings.MinBitRate = 32;
        Settings.MaxBitRate = 320;
        Settings.VBRQuality = 2;
    }

    // Timer ticks of 100 ms each: the device delivers 100 ms of the signal to every open
    // handle, the tick count moves on, and the recording timer runs; the WAV file's writer
    // thread catches up after each.
    void Ticks(int count, const winmm_virtual::Signal& signal = Coarse) {
        for (int k = 0; k < count; ++k) {
            winmm_virtual::DeliverMs(device, 100, signal);
            tick += 100;
            RecordingTimerTick();
            WaitForWavWriter();
        }
    }

    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Monitoring: the device open in the monitor's format, alone or beside the MP3 capture.
    bool Monitoring(int handles = 1) const {
        return Capture.DeviceOpen && Capture.WaveFormat &&
               Capture.WaveFormat->nSamplesPerSec == 44100 &&
               Capture.WaveFormat->wBitsPerSample == 16 && Capture.WaveFormat->nChannels == 2 &&
               Capture.BufferSamples == 4410 && winmm_virtual::OpenHandles(device) == handles;
    }

    UINT device = 0;
    std::uint32_t tick = 1000;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    std::optional<testsupport::ScopedSystemCalls<WRecordWindowCalls>> wavWindowCalls;
    std::optional<testsupport::ScopedSystemCalls<Mp3RecordWindowCalls>> mp3WindowCalls;
    std::optional<testsupport::ScopedSystemCalls<TransportSystemCalls>> transportCalls;
    std::function<void()> onPump;
    std::filesystem::path folder;
};

}  // namespace transport_test
