// What the MP3 recording and conversion tests share: a clean program state on a virtual capture
// device, message boxes answered and noted, the window's message pump observed, a scratch
// folder, and WAV sources built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/MP3Record.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/winmm/virtual.h"
#include "tests/support/mp3.h"
#include "tests/support/system_calls.h"
#include "tests/support/wave_format.h"

namespace mp3fixture {

// The phase comes from the absolute frame number, not from a running state, so a signal can be
// produced in pieces without a jump between them. Amplitude must stay within the 16-bit range,
// since the rounded value is cast without clamping.
inline std::int16_t Tone(double hz, double amplitude, std::uint64_t frame, double rate = 44100) {
    return static_cast<std::int16_t>(
        std::nearbyint(amplitude * std::sin(2 * std::numbers::pi * hz * frame / rate)));
}

// 440 Hz on the left, 660 Hz on the right.
inline std::int16_t TwoTones(std::uint64_t frame, int channel) {
    // No rate is passed on, so these are the true pitches only at 44100 Hz; a source of another
    // rate has to call Tone with its own.
    return Tone(channel == 0 ? 440 : 660, 12000, frame);
}

// Low byte first, as WAV files need: 0x1234 is appended as 34 12.
inline void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void PutChunk(std::vector<std::uint8_t>& b, const char* id,
                     const std::vector<std::uint8_t>& body) {
    // Copies exactly four characters without the terminator, so a shorter id needs its trailing
    // space, as in "fmt ".
    b.insert(b.end(), id, id + 4);
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: a 7-byte
    // body says 7 but takes 8 bytes.
    if (body.size() & 1) b.push_back(0);
}

struct WavSpec {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> fmtExtra;  // bytes after the 16 of the format chunk
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> before, after;  // chunks
    bool withData = true;
};

inline std::vector<std::uint8_t> BuildWav(const WavSpec& s) {
    std::vector<std::uint8_t> fmt;
    // 2 channels of 16 bits give 4 bytes per frame; a spec with bits 0 gives 0 here and in the
    // byte rate.
    std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    Put16(fmt, s.formatTag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * align);
    Put16(fmt, align);
    Put16(fmt, s.bits);
    fmt.insert(fmt.end(), s.fmtExtra.begin(), s.fmtExtra.end());
    std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E'};
    PutChunk(body, "fmt ", fmt);
    for (const auto& [id, b] : s.before) PutChunk(body, id.c_str(), b);
    // Empty data still gets its 8-byte chunk header, which is not the same source as one with no
    // data chunk.
    if (s.withData) PutChunk(body, "data", s.data);
    for (const auto& [id, b] : s.after) PutChunk(body, id.c_str(), b);
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8 bytes: with the defaults the body is 4 + 24 + 8 = 36
    // bytes and the file 44.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Interleaved 16-bit samples as little-endian bytes.
inline std::vector<std::uint8_t> Pcm16(std::size_t frames, int channels,
                                       const winmm_virtual::Signal& signal) {
    std::vector<std::uint8_t> b;
    b.reserve(frames * channels * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) Put16(b, static_cast<std::uint16_t>(signal(f, c)));
    }
    return b;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed assertion returns from this helper only; the calling test is marked failed but
    // carries on.
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class Mp3Test : public testing::Test {
  protected:
    void SetUp() override {
        // Runs first, so that the device and settings below are applied to a clean state; derived
        // fixtures call this SetUp before adding their own.
        ResetSharedState();
        winmm_virtual::Use();
        winmm_virtual::AddDevice("Virtual Microphone", testwinmm::kAllFormats);
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zembrel-mp3-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        Settings.MP3 = true;
        Settings.BitRate = 128;
        Settings.Mode = 0;
        Settings.VBR = 0;
        Settings.MinBitRate = 32;
        Settings.MaxBitRate = 320;
        Settings.VBRQuality = 2;
        Settings.BitsPerSample = 8;
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            // Noted before the hook runs, so onMessage already finds this text in
                            // messages.
                            messages.push_back(call.text);
                            if (onMessage) onMessage();
                            return mrOk;
                        }});
        Application->OnProcessMessages = [this] {
            // Counted before the hook, so onPump sees 1 at the first pump and a test can act at an
            // exact chunk.
            ++pumps;
            if (onPump) onPump();
        };
    }

    void TearDown() override {
        // The hooks go first: they may capture locals of a test body that has already ended, and
        // stopping the recording below could otherwise still call them.
        onMessage = nullptr;
        onPump = nullptr;
        if (Transport.Recording) StopMp3Recording();
        dialogs.reset();
        Application->OnProcessMessages = nullptr;
        // Derived fixtures point these outlets at their own members, which die with the fixture.
        Mp3RecordUi = Mp3RecordOutlets{};
        winmm_virtual::UseSoundServer();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ResetSharedState();
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // Delivers audio in 100 ms steps and polls after each, as the recording timer does.
    void Record(std::uint32_t ms, const winmm_virtual::Signal& signal = TwoTones) {
        // The last step is shortened: 250 ms is delivered as 100, 100 and 50, with a poll after
        // each.
        for (std::uint32_t done = 0; done < ms; done += 100) {
            winmm_virtual::DeliverMs(0, std::min<std::uint32_t>(100, ms - done), signal);
            PollMp3Recording();
        }
    }

    std::string dir;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;
    std::function<void()> onMessage;
    // Runs on across conversions, as messages does; a test that converts more than once resets
    // them itself where it counts.
    int pumps = 0;
    std::function<void()> onPump;
};

}  // namespace mp3fixture
