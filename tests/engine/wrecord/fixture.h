// The capture engine on a virtual device: the shared state from a clean start, message boxes
// answered and kept, a signal whose every sample names its frame, and files in a folder of
// their own.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winmm/virtual.h"
#include "tests/support/system_calls.h"
#include "tests/support/wave_format.h"

namespace wrecord_test {

using testwinmm::kAllFormats;

// The frame's number in both widths: 16-bit samples hold 2 × frame + channel, 8-bit samples
// (the high byte as the device layer sends it) the same number's low byte.
inline std::int16_t Ramp16(std::uint64_t frame, int channel) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame * 2 + channel));
}
inline std::int16_t Ramp8(std::uint64_t frame, int channel) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(((frame * 2 + channel) & 0xFF) << 8));
}

// The frame numbers of PCM data written with the ramp above (modulo what one frame can hold).
struct FrameIds {
    std::vector<std::uint32_t> ids;
    std::uint32_t modulo = 0;
    bool channelsAgree = true;  // the second channel holds the first's number + 1
};

inline FrameIds DecodeFrames(const std::uint8_t* data, std::size_t bytes, int bits, int channels) {
    FrameIds r;
    const std::size_t align = static_cast<std::size_t>(bits / 8 * channels);
    r.modulo = bits == 16 ? 32768 : 128;
    for (std::size_t at = 0; at + align <= bytes; at += align) {
        std::uint32_t v[2] = {};
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* s = data + at + static_cast<std::size_t>(c) * (bits / 8);
            v[c] = bits == 16 ? static_cast<std::uint32_t>(s[0] | (s[1] << 8))
                              : static_cast<std::uint32_t>(s[0] ^ 0x80);
        }
        r.ids.push_back(v[0] / 2);
        if (channels == 2 && v[1] != v[0] + 1) r.channelsAgree = false;
    }
    return r;
}

// The runs of consecutive frames: (first frame number, frame count) each.
inline std::vector<std::pair<std::uint32_t, std::size_t>> Runs(const FrameIds& f) {
    std::vector<std::pair<std::uint32_t, std::size_t>> runs;
    for (std::size_t i = 0; i < f.ids.size(); ++i) {
        if (i == 0 || f.ids[i] != (f.ids[i - 1] + 1) % f.modulo) {
            runs.push_back({f.ids[i], 0});
        }
        ++runs.back().second;
    }
    return runs;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// What libsndfile makes of a file; frames -1 when it refuses it.
struct SoundFileInfo {
    sf_count_t frames = -1;
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<std::int16_t> samples;  // read as 16-bit, interleaved
};

inline SoundFileInfo ReadSoundFile(const std::string& path) {
    SoundFileInfo r;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return r;
    r.frames = info.frames;
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.format = info.format;
    r.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t got = sf_readf_short(f, r.samples.data(), info.frames);
    r.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(f);
    return r;
}

class CaptureFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        winmm_virtual::Use();
        device = winmm_virtual::AddDevice("Test microphone", kAllFormats);
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            return mrOk;
                        }});
        windowCalls.emplace(WRecordWindow,
                            WRecordWindowCalls{.RecordingEnded = [this] { ++endedHookCalls; }});
        Settings.Wav = true;
        SetFormat(44100, 16, 2);
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : test) {
            if (ch == '/') ch = '_';  // parameterised names
        }
        folder = std::filesystem::temp_directory_path() /
                 ("wrecord-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetUpCharts();
    }

    void TearDown() override {
        CloseCaptureDevice();
        WavWriter.WavStream.reset();
        dialogs.reset();
        windowCalls.reset();
        TearDownCharts();
        ResetSharedState();
        winmm_virtual::UseSoundServer();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The charts UpdateDisplays draws into, without widgets.
    void SetUpCharts() {
        CreateMeterCharts(nullptr);
        LayoutCharts();
    }
    void TearDownCharts() { DestroyMeterCharts(); }

    void SetFormat(std::int32_t rate, std::uint16_t bits, std::uint16_t channels) {
        Settings.SamplesPerSecond = rate;
        Settings.BitsPerSample = bits;
        Settings.Channels = channels;
    }

    // Frames for this many buffers of the open format, from the ramp of its width.
    void Deliver(double buffers) {
        const auto frames = static_cast<std::size_t>(buffers * Capture.BufferSamples + 0.5);
        const bool eight = Capture.WaveFormat && Capture.WaveFormat->wBitsPerSample == 8;
        winmm_virtual::Deliver(device, frames, eight ? Ramp8 : Ramp16);
    }

    // One poll per buffer, as the 100 ms timer does. Each lets the file's writer thread catch up,
    // so that what the poll handed it is on disk (or its failure taken) when the test looks.
    void Ticks(int buffers) {
        for (int k = 0; k < buffers; ++k) {
            Deliver(1);
            PollCapture();
            WaitForWavWriter();
        }
    }

    std::string File(const std::string& name = "record001.wav") const {
        return (folder / name).string();
    }

    // The transport's steps around the writer.
    void Record(const std::string& path) {
        CloseCaptureDevice();
        OpenCaptureDevice();
        Selection.CurrentFile = path;
        StartWavRecording();
    }
    void Stop() {
        StopWavRecording();
        CloseCaptureDevice();
        OpenMonitor();
    }

    bool MonitorOpen() const {
        return Capture.DeviceOpen && Capture.WaveFormat &&
               Capture.WaveFormat->nSamplesPerSec == 44100 && Capture.WaveFormat->nChannels == 2 &&
               Capture.WaveFormat->wBitsPerSample == 16 && Capture.BufferSamples == 4410 &&
               winmm_virtual::OpenHandles(device) == 1;
    }

    FrameIds FileFrames(const std::string& path) const {
        auto bytes = ReadAll(path);
        if (bytes.size() < 44) return {};
        return DecodeFrames(bytes.data() + 44, bytes.size() - 44, Settings.BitsPerSample,
                            Settings.Channels);
    }

    UINT device = 0;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    std::optional<testsupport::ScopedSystemCalls<WRecordWindowCalls>> windowCalls;
    int endedHookCalls = 0;
    std::filesystem::path folder;
};

}  // namespace wrecord_test
