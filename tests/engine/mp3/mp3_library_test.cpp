// The program beside an unusable encoder library: none at all (MP3_NO_LIBRARY), or one that
// lacks an entry point. Both are refused with the same message and nothing starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/mp3/mp3_fixture.h"

namespace {

using mp3fixture::Mp3Test;

TEST_F(Mp3Test, LoaderFindsWhatLiesBesideTheProgram) {
    HMODULE h = LoadLibraryA(kLameLibraryName);
#ifdef MP3_NO_LIBRARY
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 32u);
#else
    // The partial library beside this program, not the full one elsewhere in the build.
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(h), 32u);
    EXPECT_NE(GetProcAddress(h, "beInitStream"), nullptr);
    EXPECT_EQ(GetProcAddress(h, "beCloseStream"), nullptr);
    EXPECT_NE(FreeLibrary(h), 0);
#endif
}

TEST_F(Mp3Test, RecordingDoesNotStartWithoutAUsableLibrary) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    EXPECT_EQ(messages, std::vector<std::string>{"Lame_enc.dll did not found"});
    EXPECT_FALSE(Transport.Recording);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_EQ(Mp3Encoder.LameInitStream, nullptr);
    EXPECT_FALSE(Mp3Capture.Mp3DeviceOpen);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_EQ(Settings.BitsPerSample, 8);
    EXPECT_FALSE(std::filesystem::exists(Selection.CurrentFile));
    EXPECT_FALSE(Mp3EncoderBusy());
}

TEST_F(Mp3Test, ConversionDoesNotStartWithoutAUsableLibrary) {
    Selection.ConvertSource = Path("take.wav");
    Selection.ConvertTarget = Path("take.mp3");
    mp3fixture::WavSpec s;
    s.data = mp3fixture::Pcm16(44100, 2, mp3fixture::TwoTones);
    mp3fixture::WriteFile(Selection.ConvertSource, mp3fixture::BuildWav(s));
    Transport.Converting = true;
    ConvertWavToMp3();
    EXPECT_EQ(messages, std::vector<std::string>{"Lame_enc.dll did not found"});
    EXPECT_TRUE(Transport.Converting);
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Selection.ConvertTarget));
    EXPECT_FALSE(Mp3EncoderBusy());
}

}  // namespace
