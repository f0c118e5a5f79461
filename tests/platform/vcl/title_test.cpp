// A form's window title on a real X display (the private Xvfb of the test run), read from a
// connection of its own as a window manager or a task bar reads it: exactly the caption, and
// while the main form is minimised the application's title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/VclForm.h"
#include "tests/support/environment.h"

// Xlib after Qt.
#include <xcb/xcb.h>

namespace {

QApplication* App() {
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "vcl_window_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

// _NET_WM_NAME of an X window, over a connection of its own.
std::string TitleOf(WId window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const char name[] = "_NET_WM_NAME";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    std::string title;
    if (atom != nullptr) {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, static_cast<xcb_window_t>(window),
                                                    atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        if (p != nullptr) {
            title.assign(static_cast<const char*>(xcb_get_property_value(p)),
                         static_cast<std::size_t>(xcb_get_property_value_length(p)));
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return title;
}

// Lets the window's requests reach the server until it shows this title (about five seconds
// at most); returns the title it shows then.
std::string TitleBecomes(const QWidget& w, const std::string& expected) {
    QElapsedTimer t;
    t.start();
    std::string title = TitleOf(w.winId());
    while (title != expected && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        title = TitleOf(w.winId());
    }
    return title;
}

class Form : public VclForm {
  public:
    Form() { BindForm(); }
};

TEST(FormTitle, IsTheCaptionAndTheApplicationTitleWhileTheMainFormIsMinimised) {
    REQUIRE_DISPLAY();
    App();
    Application->SetTitle("Zembrel");
    Form main;
    ASSERT_EQ(Application->MainForm(), &main);
    Form other;
    main.SetCaption("Zembrel - Test microphone");
    other.SetCaption("Images");
    main.show();
    other.show();
    // Exactly the caption: nothing of the application is added to it.
    EXPECT_EQ(TitleBecomes(main, "Zembrel - Test microphone"), "Zembrel - Test microphone");
    EXPECT_EQ(TitleBecomes(other, "Images"), "Images");

    // Minimised, the main form's window carries the application's title, which the task bar
    // shows; captions set meanwhile wait for the restore.
    main.showMinimized();
    Application->SetTitle("01:02:03 Stop-F9");
    EXPECT_EQ(TitleBecomes(main, "01:02:03 Stop-F9"), "01:02:03 Stop-F9");
    main.SetCaption("Zembrel - record001.wav");
    Application->SetTitle("Pause");
    EXPECT_EQ(TitleBecomes(main, "Pause"), "Pause");
    EXPECT_EQ(main.Caption(), "Zembrel - record001.wav");

    // Another form minimised keeps its caption.
    other.showMinimized();
    EXPECT_EQ(TitleBecomes(other, "Images"), "Images");

    // Restored, the caption comes back at once, before any new application title.
    main.showNormal();
    EXPECT_EQ(TitleBecomes(main, "Zembrel - record001.wav"), "Zembrel - record001.wav");
    Application->SetTitle("Zembrel");
    EXPECT_EQ(TitleBecomes(main, "Zembrel - record001.wav"), "Zembrel - record001.wav");
}

}  // namespace
