// The sound-server backend when the server cannot be reached: no device, no message, no hang,
// and the server found once it is there. Each case runs in its own process, so the backend
// meets the server address set here on its first call.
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

#include "platform/winmm/mmsystem.h"
#include "tests/support/environment.h"
#include "tests/support/process_state.h"

namespace {

using testprocess::StderrCapture;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

WAVEFORMATEX Stereo44k() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 176400;
    return f;
}

// A folder of its own for the server address, removed at the end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        char name[] = "/tmp/zembrel-noserver.XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// A server that takes the connection and never answers: connecting must give up by itself.
TEST(NoSoundServer, ASilentServerMeansNoDeviceQuicklyAndQuietly) {
    Folder dir;
    std::string socket_path = (dir.path / "native").string();
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + socket_path).c_str(), 1);

    StderrCapture err;
    auto start = Clock::now();
    UINT count = waveInGetNumDevs();
    auto first = Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < 20; ++i) waveInGetNumDevs();
    auto later = Clock::now() - start;
    HWAVEIN h = nullptr;
    WAVEFORMATEX f = Stereo44k();
    MMRESULT open = waveInOpen(&h, 0, &f, 0, 0, 0);
    WAVEINCAPSA caps{};
    MMRESULT caps_result = waveInGetDevCapsA(0, &caps, 48);
    std::string printed = err.Take();

    EXPECT_EQ(count, 0u);
    EXPECT_LT(first, 3s) << "the first call waits for the server at most about a second";
    EXPECT_LT(later, 1s) << "later calls do not wait for the server again";
    EXPECT_EQ(open, MMSYSERR_NODRIVER);
    EXPECT_EQ(caps_result, MMSYSERR_BADDEVICEID);
    EXPECT_EQ(printed, "");
    close(listener);
}

// The address leads nowhere at first; once the private server's socket appears there, the
// device list fills without any call having to wait.
TEST(NoSoundServer, TheServerIsFoundWhenItComesLater) {
    REQUIRE_SOUND_SERVER();
    const char* real = std::getenv("PULSE_SERVER");
    ASSERT_NE(real, nullptr);
    std::string real_socket = real;
    ASSERT_EQ(real_socket.rfind("unix:", 0), 0u);
    real_socket.erase(0, 5);

    Folder dir;
    std::filesystem::path link = dir.path / "native";
    setenv("PULSE_SERVER", ("unix:" + link.string()).c_str(), 1);
    EXPECT_EQ(waveInGetNumDevs(), 0u);

    std::filesystem::create_symlink(real_socket, link);
    UINT count = 0;
    for (auto end = Clock::now() + 10s; Clock::now() < end && count == 0;) {
        std::this_thread::sleep_for(20ms);
        count = waveInGetNumDevs();
    }
    ASSERT_GE(count, 1u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, 48), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Monitor of Zembrel-Test-Sink");
    HWAVEIN h = nullptr;
    WAVEFORMATEX f = Stereo44k();
    ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

}  // namespace
