// What the audio-library tests share: a scratch folder with files written into it, the virtual
// output, and playing a stream on it to its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"
#include "tests/support/bass.h"
#include "tests/support/files.h"

namespace testbass {

class VirtualOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bass_virtual::Use();
        BASS_Init(-1, 44100, 0, nullptr, nullptr);
    }
    void TearDown() override {
        BASS_Free();
        bass_virtual::UseSoundServer();
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir / name;
        WriteBytes(path, bytes);
        return path;
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Moves the clock in steps until the stream is no longer playing; false when it still plays
    // after max_ms.
    static bool PlayOut(HSTREAM h, std::uint32_t max_ms, std::uint32_t step_ms = 100) {
        for (std::uint32_t t = 0; t <= max_ms; t += step_ms) {
            if (BASS_ChannelIsActive(h) != BASS_ACTIVE_PLAYING) return true;
            bass_virtual::Advance(step_ms);
        }
        return BASS_ChannelIsActive(h) != BASS_ACTIVE_PLAYING;
    }

    testfiles::TempDir dir;
};

}  // namespace testbass
