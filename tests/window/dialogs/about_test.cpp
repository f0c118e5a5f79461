// The About box: the notice line's place by the screen's pixels per inch, and the link, which
// closes the box and then opens the help page beside the program through the desktop's opener.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/system_calls.h"
#include "tests/window/dialogs/fixture.h"

namespace playback_test {
namespace {

class About : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        CreateForms();
    }
};

TEST_F(About, NoticeLineMovesLeftAboveNinetySixPixelsPerInch) {
    struct Case {
        std::int32_t ppi, left;
    };
    for (const Case c : {Case{96, 100}, Case{72, 100}, Case{120, 85}, Case{97, 85}}) {
        // A fresh form for each case keeps a shift made by an earlier case from carrying over.
        delete about;
        about = new TFormAbout();
        // Set after the form is made, so the position has to follow the value found later than
        // construction. 97 and 120 give the same 85: the shift is a fixed 15 pixels, not scaled.
        Window.ScreenPPI = c.ppi;
        RunModal(
            about, [this] { about->ShowModal(); },
            [&] {
                EXPECT_EQ(about->LabCR1->Left(), c.left) << c.ppi;
                Click(about->BitBtnClose);
                EXPECT_FALSE(about->isVisible());
            });
    }
}

TEST_F(About, LinkClosesTheBoxThenOpensTheHelpPageWithoutAShell) {
    // Starts as true, so the last check on it passes only if the opener ran and found the box
    // hidden.
    bool openWhileShown = true;
    testsupport::ScopedSystemCalls opener(
        WinSystem, WinSystemCalls{.StartProgram = [&](const std::vector<std::string>& argv) {
            openWhileShown = about->isVisible();
            started.push_back(argv);
            return UINT{42};
        }});
    RunModal(
        about, [this] { about->ShowModal(); },
        [&] {
            EXPECT_EQ(about->LabWWW->Cursor(), crHandPoint);
            // The click itself has to close the box. RunModal would also close one left open, so
            // it is the visibility noted in the opener that proves the order.
            Mouse(about->LabWWW, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier, about->LabWWW->Widget()->mapToGlobal(QPoint(3, 3)));
            Mouse(about->LabWWW, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier, about->LabWWW->Widget()->mapToGlobal(QPoint(3, 3)));
        });
    const std::string page =
        (std::filesystem::path(ExecutablePath()).parent_path() / "zembrelapp.html").string();
    ASSERT_EQ(started.size(), 1u);
    // The page is one argument of its own, so a path with spaces reaches the opener whole.
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", page}));
    EXPECT_FALSE(openWhileShown);
    EXPECT_EQ(about->LabWWW->Caption(), "zembrelapp.html");
}

}  // namespace
}  // namespace playback_test
