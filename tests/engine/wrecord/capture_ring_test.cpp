// The capture ring on a virtual device: device list, opens and refusals, sequence numbers, the
// poll's choice of the buffer to show, requeueing of halves, and what is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winmm/virtual.h"
#include "tests/engine/wrecord/fixture.h"

namespace wrecord_test {

namespace {

using CaptureRing = CaptureFixture;

// The sequence number a buffer got when it was queued; the poll sets it to 0 once the buffer has
// been shown.
std::uint32_t User(int i) {
    return static_cast<std::uint32_t>(Capture.WaveHeaders[i].dwUser);
}

// The sizes follow from 4410 frames of 4 bytes: 17640 bytes a buffer, or a tenth of a second at
// 176400 bytes per second, 352800 for the 20 buffers of a half and 705600 for all 40. The meter
// arrays get twice the frames of a buffer.
TEST_F(CaptureRing, MonitorOpensInTheFixedFormatWithTheWholeRingQueued) {
    OpenMonitor();
    ASSERT_TRUE(MonitorOpen());
    EXPECT_EQ(Capture.DeviceName, "Test microphone");
    EXPECT_EQ(Capture.BlockAlign, 4);
    EXPECT_EQ(Capture.BytesPerSecond, 176400);
    EXPECT_EQ(Capture.BufferBytes, 17640);
    EXPECT_EQ(Capture.HalfRingBytes, 352800);
    EXPECT_EQ(Capture.CaptureRing.size(), 705600u);
    EXPECT_EQ(Meter.LeftSamples.size(), 8820u);
    EXPECT_EQ(Meter.RightSamples.size(), 8820u);
    EXPECT_EQ(Capture.WaveFormat->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(Capture.WaveFormat->nAvgBytesPerSec, 176400u);
    EXPECT_EQ(Capture.WaveFormat->nBlockAlign, 4);
    EXPECT_EQ(Capture.WaveFormat->cbSize, 0);
    // Header i owns the 17640 bytes from i x 17640 on. The numbers start at 1, which keeps 0 free
    // to mean shown.
    for (int i = 0; i < kRingBuffers; ++i) {
        const WAVEHDR& h = Capture.WaveHeaders[i];
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(h.lpData),
                  Capture.CaptureRing.data() + i * Capture.BufferBytes);
        EXPECT_EQ(h.dwBufferLength, 17640u);
        EXPECT_EQ(User(i), static_cast<std::uint32_t>(i + 1));
    }
    EXPECT_EQ(Capture.BufferSequence, 40);
    EXPECT_TRUE(messages.empty());

    // A second open changes nothing; the close empties the name and releases the format.
    OpenMonitor();
    // Had the ring been queued again, this would be 80.
    EXPECT_EQ(Capture.BufferSequence, 40);
    CloseCaptureDevice();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_TRUE(Capture.DeviceName.empty());
    EXPECT_EQ(Capture.WaveFormat, nullptr);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 0);
}

TEST_F(CaptureRing, TwoBuffersBetweenPollsShowOnlyTheNewer) {
    OpenMonitor();
    Deliver(2);
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, 1);
    EXPECT_EQ(Capture.LastShownSequence, 2u);
    EXPECT_EQ(User(0), 1u);  // passed over, keeps its number
    EXPECT_EQ(User(1), 0u);  // shown

    // Nothing new: nothing shown, the older buffer is never shown later either.
    PollCapture();
    // -1 stands for no buffer to show in this poll.
    EXPECT_EQ(Capture.CurrentBuffer, -1);
    Deliver(1);
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, 2);
    EXPECT_EQ(User(0), 1u);
    // Showing a buffer does not free it: it stays marked full until its whole half is queued
    // again.
    EXPECT_EQ(Capture.BufferFull[0], 1);
    EXPECT_EQ(Capture.BufferFull[3], 0);
}

TEST_F(CaptureRing, ABufferAtOrBelowTheLastShownNumberIsNotShown) {
    OpenMonitor();
    // The first three buffers carry the numbers 1 to 3, so none is above this mark; the fourth, at
    // index 3, carries 4 and is shown.
    Capture.LastShownSequence = 3;
    Deliver(3);
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, -1);
    Deliver(1);
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, 3);
}

TEST_F(CaptureRing, HalvesAreQueuedAgainOnlyWhileNothingPlays) {
    OpenMonitor();
    Transport.Playing = true;  // a paused file: polls run but queue nothing
    // 25 buffers fill the lower half and five of the upper, so the lower half is ready to be
    // queued but has to wait.
    Deliver(25);
    PollCapture();
    EXPECT_EQ(Capture.BufferSequence, 40);
    for (int i = 0; i < kHalfBuffers; ++i) EXPECT_EQ(Capture.BufferFull[i], 1);

    // The device fills the rest of its queue and keeps what finds no buffer.
    Deliver(20);
    PollCapture();
    EXPECT_EQ(Capture.BufferSequence, 40);
    for (int i = 0; i < kRingBuffers; ++i) EXPECT_EQ(Capture.BufferFull[i], 1);

    Transport.Playing = false;
    PollCapture();
    // Both halves go back in a single poll, and each of the 40 buffers takes a new number.
    EXPECT_EQ(Capture.BufferSequence, 80);
    // The five buffers' worth it kept fill the first buffers queued again, in order.
    for (int i = 0; i < kRingBuffers; ++i) {
        EXPECT_EQ(Capture.WaveHeaders[i].dwBytesRecorded, i < 5 ? 17640u : 0u) << i;
    }
    const std::int16_t* first = reinterpret_cast<const std::int16_t*>(Capture.CaptureRing.data());
    // Forty buffers have gone by, so the first frame held back is 40 x 4410 = 176400. The next
    // line checks the right sample of the last frame of the fifth buffer, which shows that nothing
    // between was lost.
    EXPECT_EQ(first[0], Ramp16(40 * 4410, 0));
    EXPECT_EQ(first[5 * 4410 * 2 - 1], Ramp16(45 * 4410 - 1, 1));
    // The lower half goes first: both halves were queued in the order they were flushed.
    EXPECT_EQ(User(0), 41u);
    EXPECT_EQ(User(20), 61u);
}

TEST_F(CaptureRing, WhilePlayingThePollShowsButDoesNotAnalyse) {
    OpenMonitor();
    Transport.Playing = true;
    Playback.PlaySampleRate = 44100;
    Playback.PlayChannels = 2;
    // A marker no delivered sample could produce: analysing the 30000s below would overwrite it.
    Meter.PeakLeft = 1234;
    winmm_virtual::Deliver(device, 4410, [](std::uint64_t, int) { return std::int16_t{30000}; });
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, 0);
    EXPECT_EQ(User(0), 0u);
    EXPECT_EQ(Meter.PeakLeft, 1234);
    EXPECT_EQ(GraphUi.Series3->Count(), 275);  // the last analysed block drawn again
}

TEST_F(CaptureRing, MonitoringAnalysesAndDrawsTheNewestBuffer) {
    OpenMonitor();
    // Constant and different on each side, with the right one negative, so swapped channels or a
    // peak taken without its sign removed would show.
    winmm_virtual::Deliver(device, 4410, [](std::uint64_t, int c) {
        return static_cast<std::int16_t>(c == 0 ? 1000 : -2000);
    });
    PollCapture();
    EXPECT_EQ(Meter.PeakLeft, 1000);
    EXPECT_EQ(Meter.PeakRight, 2000);
    EXPECT_EQ(GraphUi.Series3->Count(), 275);
    EXPECT_EQ(GraphUi.Series4->Count(), 275);
    EXPECT_EQ(GraphUi.Series1->Count(), Meter.StreamChartWidth);  // bars mode
    EXPECT_EQ(GraphUi.Series6->Count(), 0);

    // The stream chart uses other series in lines mode, so the charts are laid out again after the
    // switch. A fresh buffer is needed too, because a poll without one shows nothing.
    View.Envelope = true;
    LayoutCharts();
    Deliver(1);
    PollCapture();
    EXPECT_EQ(GraphUi.Series6->Count(), Meter.StreamChartWidth);
}

TEST_F(CaptureRing, MinimisedBuffersAreAnalysedButNothingIsDrawn) {
    OpenMonitor();
    Transport.Minimized = true;
    winmm_virtual::Deliver(device, 4410, [](std::uint64_t, int) { return std::int16_t{5000}; });
    PollCapture();
    EXPECT_EQ(Meter.PeakLeft, 5000);
    EXPECT_EQ(Meter.PeakRight, 5000);
    // The buffer counts as shown although nothing was drawn, so it will not turn up later when the
    // window is back.
    EXPECT_EQ(User(0), 0u);
    EXPECT_EQ(GraphUi.Series1->Count(), 0);
    EXPECT_EQ(GraphUi.Series3->Count(), 0);
    EXPECT_EQ(Meter.LevelHistoryLeft[1], 0);  // the history is not advanced either

    // Halves are still queued again.
    Deliver(19);
    PollCapture();
    EXPECT_EQ(Capture.BufferSequence, 60);
}

TEST_F(CaptureRing, TheWaveformShowsTheChannelsOfTheChosenFormat) {
    struct Case {
        bool wav;
        std::uint16_t channels;
        std::int32_t mode;
        int traces;
    };
    // For WAV the channel count decides the traces. For MP3 it is the mode: with two channels set,
    // mode 3 still gives one trace.
    const Case cases[] = {{true, 2, 0, 2}, {true, 1, 0, 1}, {false, 2, 0, 2}, {false, 2, 3, 1}};
    // The device stays open in the monitor's stereo format throughout; only the settings change,
    // so the trace count has to come from them.
    OpenMonitor();
    for (const Case& c : cases) {
        Settings.Wav = c.wav;
        Settings.MP3 = !c.wav;
        Settings.Channels = c.channels;
        Settings.Mode = c.mode;
        Deliver(1);
        PollCapture();
        EXPECT_EQ(GraphUi.Series3->Count(), 275);
        EXPECT_EQ(GraphUi.Series4->Count(), c.traces == 2 ? 275 : 0)
            << "wav " << c.wav << " channels " << c.channels << " mode " << c.mode;
    }
}

// A recording format and the buffer length the open should choose for it.
struct RateCase {
    std::int32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
    std::uint16_t frames;  // frames per buffer
};

// The fixture already derives from Test, so the parameter is added through WithParamInterface and
// not TestWithParam.
class RecordingFormat : public CaptureFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RecordingFormat, OpensWithTheSizesOfTheRateTable) {
    const RateCase& c = GetParam();
    // The monitor's open and close come first because the recording open relies on the
    // capabilities read then, and because rates outside the table keep the monitor's 4410 frames.
    OpenMonitor();
    CloseCaptureDevice();
    SetFormat(c.rate, c.bits, c.channels);
    OpenCaptureDevice();
    ASSERT_TRUE(Capture.DeviceOpen);
    const int align = c.channels * c.bits / 8;
    EXPECT_EQ(Capture.BufferSamples, c.frames);
    EXPECT_EQ(Capture.BlockAlign, align);
    EXPECT_EQ(Capture.BytesPerSecond, align * c.rate);
    EXPECT_EQ(Capture.BufferBytes, c.frames * align);
    EXPECT_EQ(Capture.HalfRingBytes, 20 * c.frames * align);
    EXPECT_EQ(Capture.CaptureRing.size(), static_cast<std::size_t>(40 * c.frames * align));
    // Twice the frames whatever the width and channel count, so 2204 entries for 1102 frames.
    EXPECT_EQ(Meter.LeftSamples.size(), 2u * c.frames);
    EXPECT_EQ(Capture.WaveFormat->nSamplesPerSec, static_cast<DWORD>(c.rate));
    EXPECT_EQ(Capture.WaveFormat->nChannels, c.channels);
    EXPECT_EQ(Capture.WaveFormat->wBitsPerSample, c.bits);
    EXPECT_EQ(Capture.WaveFormat->nBlockAlign, align);
    EXPECT_EQ(Capture.WaveFormat->nAvgBytesPerSec, static_cast<DWORD>(align * c.rate));
    for (int i = 0; i < kRingBuffers; ++i) {
        EXPECT_EQ(Capture.WaveHeaders[i].dwBufferLength, static_cast<DWORD>(c.frames * align));
    }
}

// Inside the table a buffer is a tenth of a second, cut to whole frames: 11025 gives 1102, not
// 1102.5.
INSTANTIATE_TEST_SUITE_P(
    Rates, RecordingFormat,
    ::testing::Values(RateCase{11025, 8, 1, 1102}, RateCase{11025, 16, 2, 1102},
                      RateCase{22050, 16, 1, 2205}, RateCase{44100, 8, 2, 4410},
                      RateCase{48000, 16, 2, 4800}, RateCase{96000, 16, 2, 9600},
                      // outside the table: the monitor's 4410 frames stay
                      RateCase{32000, 16, 2, 4410}, RateCase{8000, 8, 1, 4410}));

// The 1102 frames come from the 11025 open before it; a tenth of a second at 16000 would be 1600.
TEST_F(CaptureRing, ARateOutsideTheTableKeepsTheFramesOfTheLastOpen) {
    OpenMonitor();
    CloseCaptureDevice();
    SetFormat(11025, 16, 2);
    OpenCaptureDevice();
    CloseCaptureDevice();
    SetFormat(16000, 16, 2);
    OpenCaptureDevice();
    EXPECT_EQ(Capture.BufferSamples, 1102);
}

TEST_F(CaptureRing, FormatBitsFrom0x800AreAcceptedAndBelowRefused) {
    // A single bit is enough here, while 0x7FF below has each lower bit set and is refused: the
    // value is compared with 0x800, not searched for one format.
    winmm_virtual::SetFormats(device, 0x800);
    OpenMonitor();
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_TRUE(messages.empty());
    CloseCaptureDevice();

    winmm_virtual::SetFormats(device, 0x7FF);
    OpenMonitor();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.WaveFormat, nullptr);
    EXPECT_EQ(winmm_virtual::OpenHandles(device), 0);
    // The name is taken before the formats are checked, so it remains after a refusal and can
    // appear in the message.
    EXPECT_EQ(Capture.DeviceName, "Test microphone");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "默认的录音设备:\rTest microphone\r不能使用!\r请安装其他设备.");

    // The recording open takes the refused record as it stands: no message, still closed.
    OpenCaptureDevice();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(messages.size(), 1u);
    PollCapture();  // a closed device: nothing happens
}

TEST_F(CaptureRing, RecordingOpenUsesTheCapabilitiesReadByTheMonitor) {
    OpenMonitor();
    CloseCaptureDevice();
    // Both changes reach only the virtual device. The copy in Capture.DeviceCaps still has the old
    // name, which is how the test sees that this open did not ask again.
    winmm_virtual::RenameDevice(device, "Renamed");
    winmm_virtual::SetFormats(device, 0x7FF | 0x800);
    OpenCaptureDevice();
    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.DeviceName, "Test microphone");  // no new read
}

TEST_F(CaptureRing, AFailedOpenShowsTheSystemTextAndLeavesTheDeviceClosed) {
    char expected[128];
    waveInGetErrorTextA(MMSYSERR_ALLOCATED, expected, sizeof expected);
    // The error stays in force for both opens below, so each must report it with its own message.
    winmm_virtual::SetOpenError(device, MMSYSERR_ALLOCATED);
    OpenMonitor();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.WaveFormat, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], expected);

    // Makes sure the recording open gets past the format check and fails at the device itself.
    Capture.DeviceCaps[1].dwFormats = kAllFormats;
    OpenCaptureDevice();
    EXPECT_FALSE(Capture.DeviceOpen);
    EXPECT_EQ(Capture.WaveFormat, nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], expected);
}

// Device d is described in record d + 1, while its name is stored at d. With the fixture's
// microphone as device 0 there are twelve devices, and number 11 is left out.
TEST_F(CaptureRing, OnlyDevicesZeroToTenAreListed) {
    for (int d = 1; d < 12; ++d)
        winmm_virtual::AddDevice("Device " + std::to_string(d), kAllFormats);
    ListCaptureDevices();
    EXPECT_EQ(Capture.DeviceNames[0], "Test microphone");
    for (int d = 1; d <= 10; ++d) {
        EXPECT_EQ(Capture.DeviceNames[d], "Device " + std::to_string(d));
        EXPECT_EQ(std::string(Capture.DeviceCaps[d + 1].szPname), "Device " + std::to_string(d));
    }
    EXPECT_TRUE(Capture.DeviceNames[11].empty());
    EXPECT_EQ(Capture.DeviceCaps[0].szPname[0], '\0');  // record 0 is never used
    EXPECT_EQ(Capture.DeviceCaps[1].dwFormats, kAllFormats);
}

TEST_F(CaptureRing, ANameOfThirtyTwoCharactersIsTakenWhole) {
    // The device layer cuts names to 31 characters; a record filled to all 32 must not run on.
    OpenMonitor();
    CloseCaptureDevice();
    // Fills the field to its last character with no terminating zero, so the name must be read
    // with a length limit.
    std::memset(Capture.DeviceCaps[1].szPname, 'x', MAXPNAMELEN);
    // No format bits means the open is refused, but the name has been taken by then.
    Capture.DeviceCaps[1].dwFormats = 0;
    OpenCaptureDevice();
    EXPECT_EQ(Capture.DeviceName, std::string(32, 'x'));
}

// The name must match in case as well: "USB Mic" is device 1 and 3 and yields 3, while "usb mic"
// is 2. A result of 0 can mean either the first device or no match.
TEST_F(CaptureRing, FindCaptureDeviceTakesTheLastExactMatch) {
    winmm_virtual::AddDevice("USB Mic", kAllFormats);
    winmm_virtual::AddDevice("usb mic", kAllFormats);
    winmm_virtual::AddDevice("USB Mic", kAllFormats);
    for (int d = 4; d < 12; ++d)
        winmm_virtual::AddDevice("Other " + std::to_string(d), kAllFormats);
    ListCaptureDevices();
    struct Case {
        const char* name;
        std::int32_t device;
    };
    const Case cases[] = {
        {"Test microphone", 0}, {"USB Mic", 3},  {"usb mic", 2},
        {"Other 10", 10},       {"Other 11", 0},  // never listed
        {"Nothing", 0},                           // no match: the default device
    };
    for (const Case& c : cases) EXPECT_EQ(FindCaptureDevice(c.name), c.device) << c.name;
}

TEST_F(CaptureRing, SequenceNumbersRestartWithARecordingAndGoOnAfterIt) {
    OpenMonitor();
    Deliver(20);
    PollCapture();
    // The 20 buffers complete the lower half, which is queued again under 41 to 60.
    EXPECT_EQ(Capture.BufferSequence, 60);
    EXPECT_EQ(Capture.LastShownSequence, 20u);

    Record(File());
    ASSERT_TRUE(Transport.Recording);
    for (int i = 0; i < kRingBuffers; ++i) EXPECT_EQ(User(i), static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(Capture.BufferSequence, 40);
    // The mark must restart along with the numbers: left at 20, it would keep the recording's
    // first 20 buffers from being shown.
    EXPECT_EQ(Capture.LastShownSequence, 0u);
    Deliver(1);
    PollCapture();
    EXPECT_EQ(Capture.CurrentBuffer, 0);
    EXPECT_EQ(Capture.LastShownSequence, 1u);
    Deliver(19);
    PollCapture();
    EXPECT_EQ(Capture.BufferSequence, 60);

    Stop();
    ASSERT_TRUE(MonitorOpen());
    // The monitor's open after a recording continues from 60, so the ring gets 61 to 100 and stays
    // above the last number shown.
    EXPECT_EQ(User(0), 61u);
    EXPECT_EQ(User(39), 100u);
    EXPECT_EQ(Capture.BufferSequence, 100);
}

}  // namespace
}  // namespace wrecord_test
