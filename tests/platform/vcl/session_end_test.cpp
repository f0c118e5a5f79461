// The session's end: SIGTERM, SIGINT and SIGHUP reach the program as one call on the window
// thread, made from the main loop after the boxes that were open have been closed unanswered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <vector>

#include "platform/vcl/Forms.h"
#include "tests/support/qt_app.h"

namespace {

using namespace std::chrono_literals;

QApplication* App() {
    static QApplication* instance = testqt::NewApplication("offscreen", "session_end_test");
    return instance;
}

class SessionEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        Application->WatchSessionEnd();
        Application->OnEndSession = [this] {
            ++ends;
            boxOpenAtEnd = QApplication::activeModalWidget() != nullptr;
        };
    }
    void TearDown() override { Application->OnEndSession = nullptr; }

    int ends = 0;
    bool boxOpenAtEnd = false;
};

TEST_F(SessionEnd, EachSignalIsOneCallOnTheWindowThreadAndTheProcessLivesOn) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        ends = 0;
        ASSERT_EQ(std::raise(s), 0);
        EXPECT_EQ(ends, 0);  // nothing runs inside the handler
        EXPECT_TRUE(testqt::PumpUntil([&] { return ends == 1; }, 2s)) << s;
        testqt::Pump(100ms);
        EXPECT_EQ(ends, 1) << s;
    }
}

TEST_F(SessionEnd, AnOpenBoxIsClosedAsByEscapeBeforeTheCall) {
    int answer = -1;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(3000, [] {  // a lost end fails the test instead of hanging it
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    QMessageBox box(QMessageBox::Question, "Zembrel", "Quit?", QMessageBox::Yes | QMessageBox::No);
    answer = box.exec();
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(ends, 0);  // not from inside the box's loop
    EXPECT_TRUE(testqt::PumpUntil([&] { return ends == 1; }, 2s));
    EXPECT_FALSE(boxOpenAtEnd);
}

}  // namespace
