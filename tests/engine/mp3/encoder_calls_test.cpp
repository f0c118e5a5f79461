// The conversion against an encoder library that notes its calls: the number of 16-bit samples
// each chunk passes (a stray last byte is not a sample), and the order open, encode, flush, close.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/mp3/mp3_fixture.h"

namespace {

using namespace mp3fixture;

using RecordedCallsFn = const char* (*)();
using ForgetCallsFn = void (*)();

class EncoderCalls : public Mp3Test {
  protected:
    void SetUp() override {
        Mp3Test::SetUp();
        // A reference of the test's own keeps the library, and what it noted, loaded after the
        // conversion has released it.
        library = LoadLibraryA(kLameLibraryName);
        ASSERT_GT(reinterpret_cast<std::uintptr_t>(library), 32u);
        recorded = reinterpret_cast<RecordedCallsFn>(GetProcAddress(library, "RecordedCalls"));
        forget = reinterpret_cast<ForgetCallsFn>(GetProcAddress(library, "ForgetCalls"));
        ASSERT_NE(recorded, nullptr) << "not the recording library";
        ASSERT_NE(forget, nullptr);
        forget();
        Selection.ConvertSource = Path("take.wav");
        Selection.ConvertTarget = Path("take.mp3");
        Transport.Converting = true;
    }
    void TearDown() override {
        if (library != nullptr) FreeLibrary(library);
        Mp3Test::TearDown();
    }

    HMODULE library = nullptr;
    RecordedCallsFn recorded = nullptr;
    ForgetCallsFn forget = nullptr;
};

struct CallsCase {
    const char* name;
    std::uint16_t channels, bits;
    std::size_t dataBytes;
    int cancelAtPump;  // 0: never
    const char* calls;
};

class SamplesPassed : public EncoderCalls, public testing::WithParamInterface<CallsCase> {};

TEST_P(SamplesPassed, AreTheWholeSamplesOfEachChunk) {
    const CallsCase& c = GetParam();
    WavSpec s;
    s.channels = c.channels;
    s.bits = c.bits;
    s.data.assign(c.dataBytes, 0x40);  // an odd-sized data chunk gets its pad byte behind it
    WriteFile(Selection.ConvertSource, BuildWav(s));
    onPump = [&] {
        if (pumps == c.cancelAtPump) Transport.Converting = false;
    };

    ConvertWavToMp3();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(std::string(recorded()), c.calls);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_FALSE(Mp3EncoderBusy());
}

constexpr std::size_t kChunk = 2304 * 2;  // bytes of one 16-bit stereo chunk

INSTANTIATE_TEST_SUITE_P(
    Sources, SamplesPassed,
    testing::Values(
        CallsCase{"HeaderOnly", 2, 16, 0, 0, "init 44100 2304;flush;close;"},
        CallsCase{"SevenBytes", 2, 16, 7, 0, "init 44100 2304;encode 3;flush;close;"},
        CallsCase{"OddLastByte", 2, 16, 3 * kChunk + 7, 0,
                  "init 44100 2304;encode 2304;encode 2304;encode 2304;encode 3;flush;close;"},
        CallsCase{"ExactlyTwoChunks", 2, 16, 2 * kChunk, 0,
                  "init 44100 2304;encode 2304;encode 2304;flush;close;"},
        CallsCase{"MonoOddLastByte", 1, 16, 2 * 1152 * 2 + 5, 0,
                  "init 44100 1152;encode 1152;encode 1152;encode 2;flush;close;"},
        // One byte is one sample: a chunk takes half the bytes of a 16-bit one.
        CallsCase{"EightBitOddLastByte", 2, 8, 2304 + 7, 0,
                  "init 44100 2304;encode 2304;encode 7;flush;close;"},
        CallsCase{"CancelledChunkStillEncoded", 2, 16, 5 * kChunk, 2,
                  "init 44100 2304;encode 2304;encode 2304;flush;close;"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
