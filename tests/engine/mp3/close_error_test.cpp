// A write error that shows only when the file is closed: the file layer reports it, and the live
// recording's stop and the conversion handle it as they handle a failed write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/vcl/Classes.h"
#include "tests/engine/mp3/close_failure.h"
#include "tests/engine/mp3/mp3_fixture.h"

namespace {

using mp3fixture::Mp3Test;

TEST_F(Mp3Test, FileStreamCloseReportsTheErrorOnceAndClosesAnyway) {
    const std::string path = Path("file.bin");
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer("abc", 3);
        closefailure::Scope failing(path);
        errno = 0;
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(closefailure::Failures(), 1);
        // Closed already: nothing more to report, and the destructor does not close again.
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(closefailure::Failures(), 1);
    {
        TFileStream file(path, fmOpenRead);
        EXPECT_TRUE(file.Close());
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(testmp3::ReadFile(path), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(Mp3Test, CloseErrorAtTheStopIsShownLikeAFailedWrite) {
    Selection.CurrentFile = Path("record001.mp3");
    StartMp3Recording();
    Record(1000);
    closefailure::Scope failing(Selection.CurrentFile, ENOSPC);

    StopMp3Recording();

    EXPECT_EQ(closefailure::Failures(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(Selection.CurrentFile), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(ENOSPC)), std::string::npos) << messages[0];
    EXPECT_FALSE(Transport.Recording);
    EXPECT_FALSE(Mp3Capture.Mp3Stream);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_EQ(winmm_virtual::OpenHandles(0), 0);
    EXPECT_FALSE(Mp3EncoderBusy());
    // What reached the file stays.
    EXPECT_TRUE(testmp3::WalkFrames(testmp3::ReadFile(Selection.CurrentFile)).complete);
}

TEST_F(Mp3Test, CloseErrorOfTheConversionTargetGivesItUp) {
    const std::string source = Path("take.wav"), target = Path("take.mp3");
    mp3fixture::WavSpec s;
    s.data = mp3fixture::Pcm16(44100, 2, mp3fixture::TwoTones);
    mp3fixture::WriteFile(source, mp3fixture::BuildWav(s));
    Selection.ConvertSource = source;
    Selection.ConvertTarget = target;
    Transport.Converting = true;
    // Armed once the target exists; only its close fails, not the source's.
    std::unique_ptr<closefailure::Scope> failing;
    onPump = [&] {
        if (!failing) failing = std::make_unique<closefailure::Scope>(target);
    };

    ConvertWavToMp3();

    EXPECT_EQ(closefailure::Failures(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(target), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EIO)), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Transport.Converting);
    EXPECT_FALSE(Mp3Encoder.ConvertSourceFile);
    EXPECT_FALSE(Mp3Encoder.ConvertTargetFile);
    EXPECT_EQ(Mp3Encoder.LameLibrary, nullptr);
    EXPECT_FALSE(Mp3EncoderBusy());
}

}  // namespace
