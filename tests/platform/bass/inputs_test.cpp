// The recording side on virtual capture devices: the inputs' switches and levels, their names,
// the master input, and which device the calls act on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/bass/virtual.h"

namespace {

// Has every bit set, so it also contains BASS_INPUT_OFF; a caller has to compare with it before
// testing that bit.
constexpr DWORD kFailed = 0xFFFFFFFF;

class RecordInputs : public ::testing::Test {
  protected:
    void SetUp() override {
        bass_virtual::Use();
        // In each entry the bool is the off switch and the number the level, so {"Line", true, 20}
        // reads back as BASS_INPUT_OFF | 20.
        bass_virtual::SetCaptureDevices({
            {"Line In",
             {"Master", false, 70},
             {{"Line", true, 20}, {"CD", true, 30}, {"Microphone", false, 55}}},
            {"USB Headset", {"USB", true, 90}, {{"Headset Mic", false, 64}}},
        });
    }
    void TearDown() override {
        // Freeing acts on the current device, and another one may still be set up. The second loop
        // therefore selects each index in turn, covering both devices and one index beyond, before
        // the virtual devices are given up.
        while (BASS_RecordFree() != 0) {
        }
        for (int d = 0; d < 3; ++d) {
            if (BASS_RecordSetDevice(d) != 0) BASS_RecordFree();
        }
        bass_virtual::UseSoundServer();
    }
};

// Input -1 is the device's master and real inputs count from 0. The refused indexes include both
// neighbours of the valid range, -2 and 3.
TEST_F(RecordInputs, FlagsNamesAndTheSearchForTheFirstActiveInput) {
    EXPECT_EQ(BASS_RecordGetInput(0), kFailed) << "nothing set up yet";
    EXPECT_EQ(BASS_RecordGetInputName(0), nullptr);
    EXPECT_EQ(BASS_RecordSetInput(0, BASS_INPUT_ON), 0);

    ASSERT_EQ(BASS_RecordInit(0), -1);
    EXPECT_EQ(BASS_RecordInit(0), 0) << "once";
    const struct {
        int input;
        DWORD flags;
        const char* name;
    } cases[] = {{-1, 70, "Master"},
                 {0, BASS_INPUT_OFF | 20, "Line"},
                 {1, BASS_INPUT_OFF | 30, "CD"},
                 {2, 55, "Microphone"},
                 {3, kFailed, nullptr},
                 {-2, kFailed, nullptr},
                 {1000, kFailed, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(BASS_RecordGetInput(c.input), c.flags);
        const char* name = BASS_RecordGetInputName(c.input);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
    }

    // The start-up's search: the first input without the off bit, or the first refused.
    int index = 0;
    // The comparison with kFailed comes first, or the search would run on past the last input.
    // Line and CD are off here, so it stops at the microphone, index 2.
    while (BASS_RecordGetInput(index) != kFailed && (BASS_RecordGetInput(index) & BASS_INPUT_OFF)) {
        ++index;
    }
    EXPECT_EQ(index, 2);
}

// A level counts only together with BASS_INPUT_LEVEL, and the switch moves only with the on or off
// bit. One call may carry both, as the 12 with BASS_INPUT_OFF does.
TEST_F(RecordInputs, SwitchingOnAndSettingTheLevelTouchOnlyWhatTheyName) {
    ASSERT_EQ(BASS_RecordInit(0), -1);
    ASSERT_EQ(BASS_RecordSetInput(-1, BASS_INPUT_ON), -1);
    ASSERT_EQ(BASS_RecordSetInput(0, BASS_INPUT_ON), -1);
    EXPECT_EQ(BASS_RecordGetInput(0), 20u) << "on, level kept";
    EXPECT_EQ(BASS_RecordGetInput(1), BASS_INPUT_OFF | 30) << "the others untouched";

    ASSERT_EQ(BASS_RecordSetInput(1, BASS_INPUT_LEVEL | 45), -1);
    EXPECT_EQ(BASS_RecordGetInput(1), BASS_INPUT_OFF | 45) << "level set, still off";
    // Level 0 is a real request because the level bit is set, and the input then reads 0, meaning
    // on and silent. A bare 0, tried further down, is refused.
    ASSERT_EQ(BASS_RecordSetInput(2, BASS_INPUT_LEVEL | 0), -1);
    EXPECT_EQ(BASS_RecordGetInput(2), 0u);
    ASSERT_EQ(BASS_RecordSetInput(2, BASS_INPUT_LEVEL | 250), -1);
    EXPECT_EQ(BASS_RecordGetInput(2), 100u) << "above 100 counts as 100";
    ASSERT_EQ(BASS_RecordSetInput(2, BASS_INPUT_OFF | BASS_INPUT_LEVEL | 12), -1);
    EXPECT_EQ(BASS_RecordGetInput(2), BASS_INPUT_OFF | 12);
    ASSERT_EQ(BASS_RecordSetInput(-1, BASS_INPUT_LEVEL | 33), -1);
    EXPECT_EQ(BASS_RecordGetInput(-1), 33u);

    EXPECT_EQ(BASS_RecordSetInput(3, BASS_INPUT_ON), 0) << "no such input";
    EXPECT_EQ(BASS_RecordSetInput(0, 0), 0) << "nothing asked";
    // Reads the virtual device itself, so the changes are shown to have reached the device and not
    // just the library's own answers.
    const auto device = bass_virtual::GetCaptureDevice(0);
    EXPECT_FALSE(device.inputs[0].off);
    EXPECT_EQ(device.inputs[1].level, 45u);
    EXPECT_EQ(device.master.level, 33u);
}

// The status tick frees the recording side, then sets up the device it has found.
TEST_F(RecordInputs, TheCallsActOnTheDeviceSetUpOrChosenLast) {
    ASSERT_EQ(BASS_RecordInit(0), -1);
    ASSERT_EQ(BASS_RecordFree(), -1);
    EXPECT_EQ(BASS_RecordFree(), 0) << "once";
    EXPECT_EQ(BASS_RecordGetInput(0), kFailed);
    EXPECT_EQ(BASS_RecordSetDevice(1), 0) << "not set up";
    ASSERT_EQ(BASS_RecordInit(1), -1);
    EXPECT_EQ(BASS_RecordGetInput(0), 64u);
    EXPECT_STREQ(BASS_RecordGetInputName(-1), "USB");
    EXPECT_EQ(BASS_RecordGetInput(1), kFailed);

    // Device 1 stays set up while device 0 becomes the current one, which is why it can be
    // selected again below without another init.
    ASSERT_EQ(BASS_RecordInit(-1), -1) << "the default device, device 0";
    EXPECT_EQ(BASS_RecordGetInput(2), 55u);
    ASSERT_EQ(BASS_RecordSetDevice(1), -1);
    ASSERT_EQ(BASS_RecordSetInput(0, BASS_INPUT_LEVEL | 10), -1);
    EXPECT_EQ(bass_virtual::GetCaptureDevice(1).inputs[0].level, 10u);
    EXPECT_EQ(bass_virtual::GetCaptureDevice(0).inputs[0].level, 20u);

    EXPECT_EQ(BASS_RecordInit(2), 0) << "no such device";
    EXPECT_EQ(BASS_RecordInit(-5), 0);
    // This is -1 as a DWORD; selecting does not take it for the default device, though
    // BASS_RecordInit does.
    EXPECT_EQ(BASS_RecordSetDevice(0xFFFFFFFF), 0);
}

// A device that goes away: its calls fail until another is set up.
TEST_F(RecordInputs, ADeviceThatIsGoneFailsQuietly) {
    ASSERT_EQ(BASS_RecordInit(1), -1);
    // Only index 0 is left, and its first input would read 20. The calls still belong to device 1,
    // so they fail instead of moving over to the remaining device.
    bass_virtual::SetCaptureDevices({{"Line In", {"Master", false, 70}, {{"Line", false, 20}}}});
    EXPECT_EQ(BASS_RecordGetInput(0), kFailed);
    EXPECT_EQ(BASS_RecordGetInputName(0), nullptr);
    EXPECT_EQ(BASS_RecordSetInput(0, BASS_INPUT_ON), 0);
}

}  // namespace
