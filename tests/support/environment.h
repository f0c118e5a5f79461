// What the test run provides: scripts/test starts a private sound server and a private display
// and says so in the environment. Outside CI a test that needs one and finds none is skipped;
// in CI it fails, so that a real-stack test can never silently not run there.
#pragma once

#include <gtest/gtest.h>

namespace testenv {

bool HaveSoundServer();
// Puts the private sound server back into its starting state (default sink and source, volumes
// at 100 %, nothing muted), whatever an earlier test left behind.
void ResetSoundServer();
bool HaveDisplay();
bool InCi();

}  // namespace testenv

#define REQUIRE_SOUND_SERVER()                                                        \
    do {                                                                              \
        if (!testenv::HaveSoundServer()) {                                            \
            if (testenv::InCi()) FAIL() << "the private sound server is not running"; \
            GTEST_SKIP() << "no private sound server (run through scripts/test)";     \
        }                                                                             \
        testenv::ResetSoundServer();                                                  \
    } while (0)

#define REQUIRE_DISPLAY()                                                        \
    do {                                                                         \
        if (!testenv::HaveDisplay()) {                                           \
            if (testenv::InCi()) FAIL() << "the private display is not running"; \
            GTEST_SKIP() << "no display (run through scripts/test)";             \
        }                                                                        \
    } while (0)
