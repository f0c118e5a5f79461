// Hot keys and windows of other programs on a real X display (the private Xvfb of the test run):
// F5 reaches the window that registered it, a key another program holds is refused, and a
// window found by its exact title is asked to close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <memory>

#include "platform/win/Windows.h"
#include "tests/support/environment.h"

// Xlib after Qt.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

QApplication* App() {
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "x11_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

// Runs the message loop until done() or about five seconds have gone.
template <typename F>
bool WaitFor(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Another X client, as another program would be.
class OtherProgram {
  public:
    OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherProgram() { xcb_disconnect(c_); }
    bool grab(xcb_keycode_t key, std::uint16_t modifiers) {
        xcb_generic_error_t* e =
            xcb_request_check(c_, xcb_grab_key_checked(c_, 1, root_, modifiers, key,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(e);
        return e == nullptr;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        App();
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Zembrel");
        window->show();
        handle = WindowHandle(window.get());
        SetMessageHandler(handle, [this](UINT msg, WPARAM w, LPARAM) {
            if (msg == WM_HOTKEY) ids.push_back(static_cast<int>(w));
        });
        display = XOpenDisplay(nullptr);
    }
    void TearDown() override {
        if (window) {
            for (int id : {101, 102, 103}) UnregisterHotKey(handle, id);
            SetMessageHandler(handle, nullptr);
        }
        if (display) XCloseDisplay(display);
    }
    xcb_keycode_t keycode(unsigned long keysym) {
        return static_cast<xcb_keycode_t>(XKeysymToKeycode(display, keysym));
    }
    std::unique_ptr<QWidget> window;
    HWND handle = nullptr;
    std::vector<int> ids;
    Display* display = nullptr;
};

TEST_F(X11Test, RegisteredKeysPostTheirIdToTheWindowWhateverTheLocks) {
    ASSERT_TRUE(RegisterHotKey(handle, 101, 0, VK_F5));
    EXPECT_FALSE(RegisterHotKey(handle, 101, 0, VK_F7));  // the id is in use
    QProcess::execute("xdotool", {"key", "F5"});
    ASSERT_TRUE(WaitFor([&] { return !ids.empty(); }));
    EXPECT_EQ(ids, std::vector<int>{101});
    // The grab covers F5 with NumLock (Mod2) and CapsLock (Lock) on: nobody else can take it.
    OtherProgram other;
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK,
                                   XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (std::uint16_t m : locks) {
        EXPECT_FALSE(other.grab(keycode(XK_F5), m)) << m;
    }
    ASSERT_TRUE(UnregisterHotKey(handle, 101));
    EXPECT_TRUE(other.grab(keycode(XK_F5), XCB_MOD_MASK_2));
}

TEST_F(X11Test, KeyHeldByAnotherProgramIsRefusedAndNothingOfItTaken) {
    OtherProgram other;
    ASSERT_TRUE(other.grab(keycode(XK_F9), XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(RegisterHotKey(handle, 103, 0, VK_F9));
    // Our plain F9 grab was given back: the other program can take it.
    EXPECT_TRUE(other.grab(keycode(XK_F9), 0));
    EXPECT_TRUE(RegisterHotKey(handle, 102, 0, VK_F7));
}

TEST_F(X11Test, WindowFoundByItsExactTitleIsAskedToClose) {
    class Mixer : public QWidget {
      public:
        bool closed = false;

      protected:
        void closeEvent(QCloseEvent* e) override {
            closed = true;
            e->accept();
        }
    } mixer;
    mixer.setWindowTitle(QString::fromUtf8("录制控制"));
    mixer.show();
    ASSERT_TRUE(WaitFor([&] { return FindWindowA(nullptr, "录制控制") != nullptr; }));
    EXPECT_EQ(FindWindowA(nullptr, "录制"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Recording Control"), nullptr);
    const HWND found = FindWindowA(nullptr, "录制控制");
    EXPECT_EQ(found, WindowHandle(&mixer));
    EXPECT_TRUE(PostMessageA(found, WM_QUIT, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return mixer.closed; }));
}

TEST_F(X11Test, MessagesToOurOwnWindowRunItsHandlerFromTheLoop) {
    EXPECT_TRUE(PostMessageA(handle, WM_HOTKEY, 103, 0));
    EXPECT_TRUE(ids.empty());  // not before the loop runs
    ASSERT_TRUE(WaitFor([&] { return !ids.empty(); }));
    EXPECT_EQ(ids, std::vector<int>{103});
    POINT p{};
    EXPECT_TRUE(GetCursorPos(&p));
}

}  // namespace
