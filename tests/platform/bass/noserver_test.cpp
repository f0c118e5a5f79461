// The audio library when the sound server cannot be reached: files still open and measure,
// playback and the recording inputs fail at once and quietly, and the server is used once it
// is there. Each case runs in its own process, so the library meets the server address set
// here on its first call.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/bass/bass.h"
#include "tests/support/bass.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/process_state.h"

namespace {

using testprocess::StderrCapture;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NoServer : public ::testing::Test {
  protected:
    std::string File() {
        std::string path = dir / "a.wav";
        testbass::WriteBytes(path,
                             testbass::WavFile(22050, 1, 16, testbass::Pattern(1, 16, 22050)));
        return path;
    }
    // Every call that needs the server fails, without waiting long and without a word.
    void ExpectQuietFailures(Clock::duration first_limit) {
        StderrCapture err;
        auto start = Clock::now();
        EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
        EXPECT_LT(Clock::now() - start, first_limit);

        start = Clock::now();
        HSTREAM h = BASS_StreamCreateFile(0, File().c_str(), 0, 0, 0);
        EXPECT_NE(h, 0u) << "files open without a server";
        EXPECT_EQ(BASS_ChannelGetLength(h), 44100u);
        EXPECT_EQ(BASS_ChannelPlay(h, -1), 0);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelSetPosition(h, 400), -1) << "the position is the stream's";
        EXPECT_EQ(BASS_ChannelGetPosition(h), 400u);
        EXPECT_EQ(BASS_RecordInit(0), 0);
        EXPECT_EQ(BASS_RecordGetInput(0), 0xFFFFFFFFu);
        EXPECT_EQ(BASS_RecordSetInput(0, BASS_INPUT_ON), 0);
        EXPECT_EQ(BASS_RecordGetInputName(0), nullptr);
        EXPECT_EQ(BASS_SetVolume(50), -1);
        EXPECT_EQ(BASS_StreamFree(h), -1);
        EXPECT_LT(Clock::now() - start, 1s) << "later calls do not wait for the server";
        EXPECT_EQ(BASS_Free(), -1);
        EXPECT_EQ(err.Take(), "");
    }

    testfiles::TempDir dir;
};

TEST_F(NoServer, NoSocketMeansQuickQuietFailures) {
    setenv("PULSE_SERVER", ("unix:" + (dir / "nothing-here")).c_str(), 1);
    ExpectQuietFailures(1s);
}

// A server that takes the connection and never answers: connecting gives up by itself.
TEST_F(NoServer, ASilentServerMeansQuietFailuresAfterAtMostASecond) {
    std::string socket_path = dir / "native";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + socket_path).c_str(), 1);
    ExpectQuietFailures(3s);
    close(listener);
}

// The address leads nowhere at first; once the private server's socket appears there, playback
// and the recording inputs work without setting the library up again.
TEST_F(NoServer, TheServerIsUsedOnceItComes) {
    REQUIRE_SOUND_SERVER();
    const char* real = std::getenv("PULSE_SERVER");
    ASSERT_NE(real, nullptr);
    std::string real_socket = real;
    ASSERT_EQ(real_socket.rfind("unix:", 0), 0u);
    real_socket.erase(0, 5);
    std::filesystem::path link = std::filesystem::path(dir.path()) / "native";
    setenv("PULSE_SERVER", ("unix:" + link.string()).c_str(), 1);

    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    HSTREAM h = BASS_StreamCreateFile(0, File().c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelPlay(h, -1), 0);

    std::filesystem::create_symlink(real_socket, link);
    BOOL played = 0;
    for (auto end = Clock::now() + 10s; Clock::now() < end && played == 0;) {
        std::this_thread::sleep_for(50ms);
        played = BASS_ChannelPlay(h, -1);
    }
    ASSERT_EQ(played, -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    ASSERT_EQ(BASS_RecordInit(0), -1);
    EXPECT_NE(BASS_RecordGetInput(0), 0xFFFFFFFFu);
    BASS_RecordFree();
    BASS_Free();
}

}  // namespace
