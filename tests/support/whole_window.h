// The common ground of the whole-window tests, which run the real window on the private display
// against the private sound server: a folder of the test's own with its recordings folder, the
// message boxes answered with OK and their texts kept, and the shared state put back afterwards.
// A fixture deletes its forms in its own TearDown and then calls this one's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/Dialogs.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/system_calls.h"

class QApplication;

namespace testwindow {

class WholeWindowTest : public ::testing::Test {
  protected:
    // app makes the test program's one Qt application on the display.
    explicit WholeWindowTest(QApplication* (*app)()) : app_(app) {}

    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_SOUND_SERVER();
        app_();
        ResetSharedState();
        root = tmp.path();
        recordings = root + "/recordings";
        std::filesystem::create_directories(recordings);
        dialogs.emplace(DialogSystem,
                        DialogSystemCalls{.Message = [this](const MessageBoxCall& call) {
                            messages.push_back(call.text);
                            return mrOk;
                        }});
    }

    // What the exits close, as after the program's end, and the shared state put back.
    void TearDown() override {
        CloseCaptureDevice();
        dialogs.reset();
        SetSettingsFileName("");
        ReleaseFilesState();
        ResetSharedState();
    }

    testfiles::TempDir tmp;
    std::string root, recordings;
    std::vector<std::string> messages;
    std::optional<testsupport::ScopedSystemCalls<DialogSystemCalls>> dialogs;

  private:
    QApplication* (*app_)();
};

}  // namespace testwindow
