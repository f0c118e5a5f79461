// The form layer's components on offscreen Qt: mouse input as the handlers receive it, the
// state a component takes from its form's widget, pictures, labels, forms with size limits,
// timers, the string grid's geometry and input, and menu items on actions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CustomForm.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GridControl.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/MenuBinding.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"
#include "platform/vcl/VclWidgets.h"
#include "tests/support/pictures.h"
#include "tests/support/system_calls.h"

namespace {

// The object is made by the first call and every later call returns the same one, so a test binary
// that runs many fixtures still has a single QApplication.
QApplication& App() {
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than local.
    static int argc = 1;
    static char name[] = "controls_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end: Qt does not take its application object apart after main returns.
    static QApplication* instance = [] {
        // Qt reads this variable while the application object is constructed, so it has to be set
        // on the line before and not later.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// The event is delivered synchronously, so whatever the handlers log is complete when this
// returns. `button` is the one that changed and `buttons` is the state after the change: a left
// press passes LeftButton for both, its release passes LeftButton and NoButton, and a move passes
// NoButton as `button`. `at` is in the widget's own coordinates and may lie outside it.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
          QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, keys);
    QApplication::sendEvent(w, &e);
}

// What the component's events and the widget's signals reported, in order.
struct EventLog {
    std::vector<std::string> lines;
    // The handlers replace those the control had and keep a pointer to this log, so the log must
    // stay at its address for as long as the control can fire events.
    void attach(TControl& c) {
        c.OnClick = [this](TObject*) { lines.push_back("click"); };
        c.OnDblClick = [this](TObject*) { lines.push_back("dblclick"); };
        c.OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            lines.push_back("down " + button(b) + " " + shift(s) + " " + std::to_string(x) + "," +
                            std::to_string(y));
        };
        c.OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            lines.push_back("up " + button(b) + " " + shift(s) + " " + std::to_string(x) + "," +
                            std::to_string(y));
        };
        c.OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
            lines.push_back("move " + shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
        };
    }
    static std::string button(TMouseButton b) {
        // Whatever is neither left nor right is written as "M".
        return b == TMouseButton::mbLeft ? "L" : b == TMouseButton::mbRight ? "R" : "M";
    }
    // Flags come out in the fixed order of the table, whatever order they were set in, so a state
    // has exactly one spelling: Shift with the left button held gives "[Sl]", and nothing held
    // gives "[]".
    static std::string shift(TShiftState s) {
        std::string out = "[";
        const std::pair<TShiftFlag, const char*> names[] = {
            {ssShift, "S"}, {ssAlt, "A"},    {ssCtrl, "C"},  {ssLeft, "l"},
            {ssRight, "r"}, {ssMiddle, "m"}, {ssDouble, "d"}};
        for (const auto& [flag, n] : names) {
            if (s.Contains(flag)) out += n;
        }
        return out + "]";
    }
};

class Controls : public ::testing::Test {
  protected:
    // Before the members of the fixtures built on this one: some are widgets.
    Controls() { App(); }
};

// The log fixes the order inside one input as well as between inputs. A left release gives "click"
// before "up", and a double click gives "dblclick" before its "down", which carries the d flag.
// The release that ends the double click gives no second "click", and the right button gives none
// at all.
TEST_F(Controls, MouseInputReachesTheEventsWithButtonsKeysAndDoubleClickFlag) {
    QWidget parent;
    // The parent deletes this widget. The component is declared after the parent and so is
    // destroyed before it, while its widget still exists.
    auto* widget = new VclImage(&parent);
    widget->setGeometry(10, 10, 33, 28);
    TImage image(widget);
    EventLog log;
    log.attach(image);
    std::vector<std::string> emitted;
    // The widget's signal is watched beside the component's own OnMouseUp, since one release has
    // to reach both. Its sender must be the component, not the widget.
    QObject::connect(widget, &VclControlWidget::OnMouseUp,
                     [&](TObject* sender, TMouseButton, TShiftState, int, int) {
                         emitted.push_back(sender == &image ? "up from image" : "up from ?");
                     });

    Send(widget, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {3, 4});
    Send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 6});
    Send(widget, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {7, 6}, Qt::ShiftModifier);
    Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {7, 6});
    Send(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {7, 6});
    Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {7, 6});
    Send(widget, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {1, 1},
         Qt::ControlModifier | Qt::AltModifier);
    Send(widget, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {1, 1});
    // A left release outside the image after a press inside: released, not clicked.
    Send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {2, 2});
    // The image is 33 pixels wide, so x = 60 is well outside it. The event still arrives, with the
    // position unclipped.
    Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {60, 2});

    const std::vector<std::string> expected = {
        "move [] 3,4",      "down L [l] 5,6", "move [Sl] 7,6",   "click",
        "up L [] 7,6",      "dblclick",       "down L [ld] 7,6", "up L [] 7,6",
        "down R [ACr] 1,1", "up R [] 1,1",    "down L [l] 2,2",  "up L [] 60,2"};
    EXPECT_EQ(log.lines, expected);
    // Four releases were sent: two at 7,6, the right button's at 1,1 and the one at 60,2.
    EXPECT_EQ(emitted.size(), 4u);
    EXPECT_EQ(emitted.front(), "up from image");
}

// All properties are set on the widget before the label is constructed, because the component
// reads them at that moment. The second half goes the other way, from the component's setters to
// the widget.
TEST_F(Controls, ComponentTakesItsStateFromTheFormsWidget) {
    QWidget parent;
    parent.setFont(QFont("宋体", 9));
    auto* widget = new VclLabel(&parent);
    widget->setGeometry(413, 7, 100, 22);
    widget->setToolTip(QString::fromUtf8("录制时间"));
    widget->setCursor(Qt::PointingHandCursor);
    widget->setVisible(false);
    widget->setProperty("caption", QString("00:00:00"));
    // A negative height is the character height in pixels, so -22 must end up as a pixel size of
    // 22 on the widget's font.
    widget->setProperty("fontHeight", -22);
    widget->setProperty("fontColor", QColor(0, 0, 128));
    widget->setProperty("transparent", true);
    TLabel label(widget);

    EXPECT_EQ(label.Left(), 413);
    EXPECT_EQ(label.Top(), 7);
    EXPECT_EQ(label.Hint(), "录制时间");
    // Nothing sets this flag directly; having a tooltip on the widget is enough to turn it on.
    EXPECT_TRUE(label.ShowHint());
    EXPECT_EQ(label.Cursor(), crHandPoint);
    EXPECT_FALSE(label.Visible());
    EXPECT_EQ(label.Caption(), "00:00:00");
    EXPECT_TRUE(label.Transparent());
    EXPECT_EQ(label.Font().Height(), -22);
    EXPECT_EQ(label.Font().Color(), clNavy);
    // The label has no font of its own here: the face is inherited from the parent widget, while
    // height and colour come from the label's properties.
    EXPECT_EQ(label.Font().Name(), "宋体");
    EXPECT_EQ(widget->font().pixelSize(), 22);

    // Changes show on the widget; an auto-sized label follows its text.
    const int width = label.Width();
    label.SetCaption("00:00:00 00:00:00");
    // The new caption has 17 characters instead of 8, so the width must grow without any call that
    // sets it.
    EXPECT_GT(label.Width(), width);
    EXPECT_EQ(widget->width(), label.Width());
    label.SetLeft(414);
    label.Show();
    label.SetHint("x");
    EXPECT_EQ(widget->x(), 414);
    EXPECT_FALSE(widget->isHidden());
    EXPECT_EQ(widget->toolTip(), "x");
}

TEST_F(Controls, WindowsColourNumbersAreBlueGreenRed) {
    // 15720400 is 0xEFDFD0. The lowest byte is red (0xD0 = 208), then green (0xDF = 223), then
    // blue (0xEF = 239), which is the reverse of the usual RRGGBB notation.
    EXPECT_EQ(ToQColor(15720400), QColor(208, 223, 239));
    EXPECT_EQ(ToQColor(14075575), QColor(183, 198, 214));
    EXPECT_EQ(FromQColor(QColor(0, 0, 128)), clNavy);
    EXPECT_EQ(RGB(255, 0, 0), clRed);
}

class Pictures : public Controls {
  protected:
    // Each test gets a fresh directory, which is deleted with its files when the fixture is
    // destroyed.
    QTemporaryDir dir;
    // Writes one small picture into the test's directory and returns its full path. Formats other
    // than GIF give 9 x 18 pixels, which is why later tests look for a width of 9. A failed write
    // is recorded as a test failure, but the path is returned all the same.
    std::string write(const char* name, const char* format) {
        if (std::string(format) == "GIF") {
            // Qt reads GIF but does not write it: a picture of 1 x 1 pixel, byte by byte.
            static const unsigned char gif[] = {
                0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
            const QString path = dir.filePath(name);
            // The file is closed by its destructor when this branch returns, so the bytes are on
            // disk before the caller opens the path.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(gif), sizeof gif);
            return path.toStdString();
        }
        QImage image(9, 18, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        // Row 17 is the last of 18, so this is the bottom left pixel. Its magenta differs from the
        // green of the rest, and the transparency test depends on that.
        image.setPixel(0, 17, qRgb(255, 0, 255));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name;
        return path.toStdString();
    }
};

// Only sizes are compared, not pixels, because JPEG does not keep colours exactly.
TEST_F(Pictures, LoadByExtensionEveryFormatTheChartsAccept) {
    struct Case {
        const char* name;
        const char* format;
        int width, height;
    };
    for (const Case c :
         {Case{"a.gif", "GIF", 1, 1}, Case{"a.jpg", "JPEG", 9, 18}, Case{"a.jpeg", "JPEG", 9, 18},
          Case{"a.bmp", "BMP", 9, 18}, Case{"a.ico", "ICO", 9, 18}, Case{"a.png", "PNG", 9, 18}}) {
        TPicture picture;
        int changes = 0;
        // A load must report exactly one change, however many steps it takes inside; a fresh
        // picture and counter per case keep the counts apart.
        picture.OnChange = [&] { ++changes; };
        picture.LoadFromFile(write(c.name, c.format));
        EXPECT_EQ(picture.Width(), c.width) << c.name;
        EXPECT_EQ(picture.Height(), c.height) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
    }
}

// A failed load must leave the old picture untouched. The 9 pixel wide bitmap loaded first is the
// witness: its width is checked again after each refusal.
TEST_F(Pictures, FilesThatCannotBeShownRaiseAnErrorNamingThemAndKeepThePicture) {
    TPicture picture;
    picture.LoadFromFile(write("kept.bmp", "BMP"));
    const std::string broken = dir.filePath("broken.gif").toStdString();
    FILE* f = std::fopen(broken.c_str(), "wb");
    // The signature is right and the rest is not, so the extension and the first bytes alone
    // cannot be enough to accept the file.
    std::fputs("GIF89a but nothing after", f);
    std::fclose(f);
    // Only broken.gif exists. The other three names are never written, so they cover an absent
    // file under extensions of different kinds.
    for (const std::string& file :
         {broken, dir.filePath("picture.emf").toStdString(),
          dir.filePath("picture.txt").toStdString(), dir.filePath("missing.jpg").toStdString()}) {
        try {
            picture.LoadFromFile(file);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << file << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        EXPECT_EQ(picture.Width(), 9) << file;
    }
}

TEST_F(Pictures, PicturesCutShortAreRefusedAndWholeOnesWithBytesBehindThemAreTaken) {
    TPicture picture;
    picture.LoadFromFile(write("kept.bmp", "BMP"));
    // Cut short, Qt's JPEG and GIF readers give a picture with its lower part missing and report
    // no error; the PNG reader fails by itself.
    for (const char* format : {"JPEG", "PNG", "GIF"}) {
        SCOPED_TRACE(format);
        // The width of 64 tells this picture apart from the kept one, which is 9 wide, so the
        // width alone shows which of the two is loaded.
        const QByteArray whole = testsupport::PictureFile(format, 64, 48);
        // The format name serves as the extension, as in "cut.JPEG", so upper case extensions have
        // to be recognised too.
        const std::string cut = dir.filePath(QString("cut.") + format).toStdString();
        testsupport::WritePicture(cut, whole, 2.0 / 3);
        try {
            picture.LoadFromFile(cut);
            ADD_FAILURE() << cut << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(cut), std::string::npos) << e.what();
        }
        EXPECT_EQ(picture.Width(), 9);
        // Bytes after the picture's end do not make it damaged.
        const std::string trailed = dir.filePath(QString("trailed.") + format).toStdString();
        testsupport::WritePicture(trailed, whole + QByteArray(100, 'x'));
        EXPECT_NO_THROW(picture.LoadFromFile(trailed));
        EXPECT_EQ(picture.Width(), 64);
        // The trailed picture replaced the kept one. Without loading it back, the next format's
        // check for a width of 9 would fail.
        picture.LoadFromFile(write("kept.bmp", "BMP"));
    }
}

TEST_F(Pictures, TransparentBitmapsLeaveOutTheirBottomLeftColour) {
    TBitmap bitmap;
    // BMP stores pixels without loss, so the magenta corner is read back exactly; JPEG would blur
    // it into its neighbours.
    bitmap.LoadFromFile(write("t.bmp", "BMP"));
    EXPECT_EQ(bitmap.TransparentColor(), RGB(255, 0, 255));
    // Until transparency is switched on, the corner is drawn opaque like any other pixel, although
    // the transparent colour is already known.
    EXPECT_EQ(qAlpha(bitmap.DrawnImage().pixel(0, 17)), 255);
    bitmap.SetTransparent(true);
    const QImage drawn = bitmap.DrawnImage();
    EXPECT_EQ(qAlpha(drawn.pixel(0, 17)), 0);
    // A green pixel stays opaque: only pixels of the corner's colour are left out.
    EXPECT_EQ(qAlpha(drawn.pixel(4, 4)), 255);
}

TEST_F(Pictures, ImageListHandsOutItsPicturesOnItsBackgroundColour) {
    TImageList list;
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage has uninitialised memory, so it must be filled before single pixels are set.
    icon.fill(Qt::transparent);
    icon.setPixelColor(8, 8, QColor(255, 0, 0));
    TBitmap b;
    b.SetImage(icon);
    EXPECT_EQ(list.Add(b), 0);
    // The background is set after the picture was added and still applies, so the blending cannot
    // be fixed at the time of Add.
    list.SetBkColor(clWhite);
    TBitmap out;
    ASSERT_TRUE(list.GetBitmap(0, &out));
    EXPECT_EQ(out.Image().pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(out.Image().pixelColor(8, 8), QColor(255, 0, 0));
    // One picture was added, so 0 is the only valid index; any other gives false instead of a
    // picture.
    EXPECT_FALSE(list.GetBitmap(1, &out));
}

TEST_F(Controls, ProgressBarKeepsItsPositionInRange) {
    VclProgressBar widget;
    TProgressBar bar(&widget);
    // No limits are set here, so the default range of 0 to 100 applies: 150 becomes 100 and,
    // below, -5 becomes 0.
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(widget.value(), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetStep(1);
    // Starts from the clamped 0 and adds the step of 1, so the widget shows 1.
    bar.StepIt();
    EXPECT_EQ(widget.value(), 1);
    TProgressBar alone;  // without a widget it keeps its state
    alone.SetPosition(42);
    EXPECT_EQ(alone.Position(), 42);
}

// The positions a widget shows each time it is painted.
class PaintLog : public QObject {
  public:
    std::vector<int> values;

  protected:
    // A filter runs before the widget handles the event, so the value noted is the one about to be
    // painted. Returning false lets the painting go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The cast is unchecked: install this filter on progress bars only.
            values.push_back(static_cast<QProgressBar*>(watched)->value());
        }
        return false;
    }
};

// A position set before each step of a long task, with the messages run between steps: the
// widget takes each one at once but is painted at most once in 40 ms, and the last one shows.
TEST_F(Controls, ProgressBarIsPaintedAtMostTwentyFiveTimesASecond) {
    VclProgressBar widget;
    widget.resize(200, 20);
    widget.show();
    TProgressBar bar(&widget);
    PaintLog paints;
    widget.installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    // The first paint belongs to showing the window, not to a position. It is waited for, at most
    // 2 seconds, and then cleared from the list so that the count below covers the loop alone.
    while (paints.values.empty() && clock.elapsed() < 2000) {  // shown on the screen
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(paints.values.empty()) << "the widget is never painted";
    paints.values.clear();
    clock.restart();
    for (int p = 1; p <= 100; ++p) {
        bar.SetPosition(p);
        EXPECT_EQ(widget.value(), p);
        QCoreApplication::processEvents();
    }
    const qint64 took = clock.elapsed();
    // One paint may come at once and then one per full 40 ms: a loop that took 100 ms allows 1 +
    // 100 / 40 = 3 paints. Measuring the real time keeps the limit valid on a slow machine.
    EXPECT_LE(static_cast<qint64>(paints.values.size()), 1 + took / 40) << took << " ms";
    // The last position may still be waiting for its turn when the loop ends, so messages run for
    // up to 500 ms more, until 100 has been painted.
    while (clock.elapsed() < took + 500 && (paints.values.empty() || paints.values.back() != 100)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(paints.values.empty());
    EXPECT_EQ(paints.values.back(), 100);
}

// Changes by code and by the user count alike. The first SetChecked(true) gives one click, the
// second changes nothing and gives none, and the user's click unchecks the box and gives the
// second.
TEST_F(Controls, CheckBoxRunsItsClickOnEveryChangeOfState) {
    VclCheckBox widget;
    TCheckBox box(&widget);
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    box.SetChecked(true);
    box.SetChecked(true);
    widget.click();  // the user unchecks it
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(Controls, ComboBoxReportsOnlyTheUsersChoice) {
    VclComboBox widget;
    TComboBox combo(&widget);
    int changes = 0;
    combo.OnChange = [&](TObject*) { ++changes; };
    combo.SetItems({"96000 Hz", "48000 Hz", "44100 Hz"});
    combo.SetItemIndex(2);
    EXPECT_EQ(combo.Text(), "44100 Hz");
    EXPECT_EQ(widget.currentIndex(), 2);
    EXPECT_EQ(changes, 0);
    // Qt emits this signal when the user picks an entry, so emitting it stands in for that choice.
    // The component has to take over index 0 and report the change, unlike after SetItemIndex.
    emit widget.activated(0);
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
    // There are three items, so 7 is out of range and leaves nothing selected; it is not clamped
    // to the last entry.
    combo.SetItemIndex(7);
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(Controls, TimerTicksOnTheMessageLoopWhileEnabled) {
    TTimer timer;
    int ticks = 0;
    QEventLoop loop;
    timer.OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3) loop.quit();
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // A guard against hanging: if the timer never ticks, the loop ends after 10 seconds and the
    // count below fails.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 3);
    timer.SetEnabled(false);
    QEventLoop idle;
    // At an interval of 10 ms, 60 ms would leave room for several more ticks if the timer were
    // still running.
    QTimer::singleShot(60, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(ticks, 3);
}

TEST_F(Controls, TimerTakesIntervalAndStateFromTheForm) {
    VclTimer holder;
    holder.setProperty("interval", 500);
    holder.setEnabled(false);
    TTimer timer(&holder);
    EXPECT_EQ(timer.Interval(), 500u);
    EXPECT_FALSE(timer.Enabled());
    int signalled = 0;
    QObject::connect(&holder, &VclTimer::OnTimer, [&](TObject* s) {
        EXPECT_EQ(s, &timer);
        ++signalled;
    });
    // A direct call fires the event even though the timer is disabled. The signal comes from the
    // holder, yet the sender it passes is the component.
    timer.Timer();
    EXPECT_EQ(signalled, 1);
}

TEST_F(Controls, ScreenCursorShowsTheHourglassUntilReset) {
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    // The override cursor belongs to the whole application, so the reset must remove it altogether
    // and not put an arrow in its place.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Controls, ColorDialogGivesTheChosenColourOnlyWhenConfirmed) {
    TColorDialog dialog;
    dialog.Color = clRed;
    std::uint32_t offered = 0;
    testsupport::ScopedSystemCalls dialogs(
        DialogSystem, DialogSystemCalls{.ChooseColor = [&](std::uint32_t& color) {
            offered = color;
            color = clNavy;
            return true;
        }});
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(offered, clRed);
    EXPECT_EQ(dialog.Color, clNavy);
    // Replaces the handler installed above. The refusal must leave Color at navy from the
    // confirmed run.
    DialogSystem.ChooseColor = [](std::uint32_t&) { return false; };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color, clNavy);
}

// The real folder browser: its title, the folder it opens on and its new-folder button; a
// cancel gives nothing, a typed folder or a new one made with the button is the choice.
TEST_F(Controls, FolderBrowserOpensOnTheFolderAndGivesTheFolderChosenOrMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("start/typed"));
    const std::string start = dir.filePath("start").toStdString();
    enum class Act { Cancel, Type, NewFolder };
    struct Case {
        Act act;
        bool confirmed;
        std::string chosen;
    };
    const Case cases[] = {{Act::Cancel, false, start},
                          {Act::Type, true, start + "/typed"},
                          {Act::NewFolder, true, start + "/New Folder"}};
    for (const Case& c : cases) {
        QString title, opened;
        bool newFolderButton = false;
        // Queued before the browser opens, because BrowseForFolder blocks until it is closed. The
        // browser's own event loop then runs this code, which inspects the dialog and closes it.
        QTimer::singleShot(0, [&] {
            auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Inside the lambda a failed assertion leaves only the lambda, not the test.
            ASSERT_NE(browser, nullptr);
            title = browser->windowTitle();
            opened = browser->directory().absolutePath();
            auto* make = browser->findChild<QAbstractButton*>("newFolderButton");
            newFolderButton = make != nullptr && make->isVisible() && make->isEnabled();
            switch (c.act) {
                case Act::Cancel:
                    browser->reject();
                    break;
                case Act::Type:
                    // The name is relative, so it is resolved against the folder the browser
                    // opened on and gives start/typed, which was made at the top of the test.
                    browser->findChild<QLineEdit*>("fileNameEdit")->setText("typed");
                    // QFileDialog declares accept as protected, so it is called by name through
                    // the meta-object.
                    QMetaObject::invokeMethod(browser, "accept");
                    break;
                case Act::NewFolder:
                    make->click();
                    // No name is typed here: the folder the button has just made is what gets
                    // accepted.
                    QMetaObject::invokeMethod(browser, "accept");
                    break;
            }
        });
        std::string folder = start;
        EXPECT_EQ(BrowseForFolder("Select or create a folder", folder), c.confirmed);
        EXPECT_EQ(title, "Select or create a folder");
        EXPECT_EQ(opened.toStdString(), start);
        EXPECT_TRUE(newFolderButton);
        // After a cancel `folder` must still hold the value it was given, so the expected choice
        // in that case is the start folder.
        EXPECT_EQ(folder, c.chosen);
    }
    EXPECT_TRUE(QDir(dir.filePath("start/New Folder")).exists());
}

// --- Forms ---

class Form : public Controls {
  protected:
    void SetUp() override {
        Controls::SetUp();
        window = std::make_unique<VclForm>();
        // The window takes ownership of its central widget.
        window->setCentralWidget(new QWidget);
        window->resize(546, 506);
        window->BindForm();
        // Attached last, so that the sizing during set-up does not appear in `heights`. What is
        // stored is the outer height, frame included.
        window->OnResize = [this](TObject*) { heights.push_back(window->Height()); };
    }
    std::unique_ptr<VclForm> window;
    std::vector<int> heights;
};

TEST_F(Form, OuterSizeIncludesTheFrame) {
    // The frame adds 8 to the width (546 + 8 = 554) and 34 to the height (506 + 34 = 540). Width()
    // and Height() are outer sizes, while Qt's own height() below is the inner one: 700 - 34 =
    // 666.
    EXPECT_EQ(window->Width(), 554);
    EXPECT_EQ(window->Height(), 540);
    EXPECT_EQ(window->ClientHeight(), 506);
    window->SetHeight(700);
    EXPECT_EQ(window->height(), 666);
    EXPECT_EQ(heights, std::vector<int>{700});
}

TEST_F(Form, SizeStaysWithinTheLimitsAndNewLimitsResizeAtOnce) {
    window->Constraints().SetMinHeight(576);
    window->Constraints().SetMaxHeight(2000);
    // The minimum lifts the height from 540 to 576 at once. The maximum of 2000 is already met, so
    // it causes no second resize.
    EXPECT_EQ(heights, std::vector<int>{576});
    window->SetHeight(310);  // below the minimum still in force
    EXPECT_EQ(window->Height(), 576);
    // A maximum below the minimum lowers the minimum with it.
    window->Constraints().SetMaxHeight(310);
    EXPECT_EQ(window->Constraints().MinHeight(), 310);
    EXPECT_EQ(window->Height(), 310);
    // The mirror case: a minimum above the maximum of 310 raises the maximum with it, and the
    // window grows back to 576.
    window->Constraints().SetMinHeight(576);
    EXPECT_EQ(window->Constraints().MaxHeight(), 576);
    EXPECT_EQ(window->Height(), 576);
    // The refused SetHeight(310) leaves no entry, since the size did not change.
    EXPECT_EQ(heights, (std::vector<int>{576, 310, 576}));
}

TEST_F(Form, SizeFromTheWindowSystemRunsTheResizeEvent) {
    window->show();
    window->resize(546, 600);
    QApplication::processEvents();
    EXPECT_EQ(window->Height(), 634);
    // Only the last entry is checked, as showing the window may cause resize events of its own.
    // 600 inside plus 34 of frame gives 634.
    EXPECT_EQ(heights.back(), 634);
}

TEST_F(Form, CloseQueryCanKeepTheWindowOpen) {
    bool allow = false;
    int asked = 0;
    // The answer is returned through the reference. The query must run once per Close, whether it
    // is refused or allowed, hence a count of 2.
    QObject::connect(window.get(), &VclForm::closeQuery, [&](TObject* s, bool& canClose) {
        EXPECT_EQ(s, window.get());
        ++asked;
        canClose = allow;
    });
    window->show();
    window->Close();
    EXPECT_TRUE(window->isVisible());
    allow = true;
    window->Close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(asked, 2);
}

TEST_F(Controls, DialogShownModallyReturnsTheResultOfItsButtonOrCancel) {
    VclDialog dialog;
    dialog.resize(321, 139);
    auto* ok = new VclButton(&dialog);
    ok->setProperty("modalResult", mrOk);
    dialog.BindForm();
    EXPECT_EQ(dialog.ClientWidth(), 321);
    TButton button(ok);
    int shown = 0;
    QObject::connect(&dialog, &VclDialog::shown, [&](TObject*) { ++shown; });
    // Queued before ShowModal, which blocks; the click then arrives inside the dialog's own loop.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
    QTimer::singleShot(0, &dialog, [&] { dialog.Close(); });
    // The dialog is reused after a run that ended with mrOk. Closing it without a button must give
    // mrCancel, not the earlier result.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(shown, 2);

    // A close query that refuses keeps the dialog open until a result is given.
    bool allow = false;
    // This connection stays for the rest of the test. `allow` is true from the end of this run on,
    // so it no longer gets in the way of the close handler tested below.
    QObject::connect(&dialog, &VclDialog::closeQuery, [&](TObject*, bool& can) { can = allow; });
    QTimer::singleShot(0, &dialog, [&] {
        dialog.Close();
        EXPECT_TRUE(dialog.isVisible());
        allow = true;
        dialog.SetModalResult(mrYes);
    });
    EXPECT_EQ(dialog.ShowModal(), mrYes);

    // A close handler that sets caNone keeps the dialog open, whatever closed it.
    TCloseAction action = caNone;
    int closed = 0;
    QObject::connect(&dialog, &VclDialog::closing, [&](TObject*, TCloseAction& a) { a = action; });
    QObject::connect(&dialog, &VclDialog::closed, [&](TObject*) { ++closed; });
    QTimer::singleShot(0, &dialog, [&] {
        // The button's mrOk and the Close after it are both stopped by caNone, and `closed` stays
        // 0. The result of the stopped click must not linger: once caHide lets the last Close
        // through, ShowModal returns mrCancel.
        ok->click();
        dialog.Close();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(closed, 0);
        action = caHide;
        dialog.Close();
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(closed, 1);
}

// --- String grid ---

class Grid : public Controls {
  protected:
    // The properties are set before the control is constructed, because it takes its state from
    // the widget then. No number of fixed rows is given, and the tests below show that row 0 is
    // fixed: the selection starts at row 1 and the Home key returns there.
    void SetUp() override {
        Controls::SetUp();
        widget = new VclStringGrid(&parent);
        widget->setGeometry(0, 254, 547, 200);
        widget->setProperty("colCount", 4);
        widget->setProperty("rowCount", 30);
        widget->setProperty("fixedCols", 0);
        widget->setProperty("defaultRowHeight", 16);
        widget->setProperty("rowSelect", true);
        grid = std::make_unique<TStringGridControl>(widget);
        const int widths[] = {220, 75, 75, 150};
        for (int c = 0; c < 4; ++c) grid->SetColWidth(c, widths[c]);
        log.attach(*grid);
        // The flag that could refuse the selection is left as it comes, so every selection in
        // these tests goes through.
        grid->OnSelectCellEvent = [this](TObject*, int c, int r, bool&) {
            log.lines.push_back("select " + std::to_string(c) + "," + std::to_string(r));
        };
    }
    // Declared first and therefore destroyed last: it owns the widget, which has to outlive the
    // control built on it.
    QWidget parent;
    VclStringGrid* widget;
    std::unique_ptr<TStringGridControl> grid;
    EventLog log;
};

TEST_F(Grid, CellsLieSideBySideWithOnePixelLines) {
    EXPECT_EQ(grid->CellRect(0, 0), (TRect{0, 0, 220, 16}));
    // Each column and row is followed by a line of one pixel. Column 3 starts at 221 + 76 + 76 =
    // 373 and ends at 373 + 150 = 523; row 2 starts at 2 * 17 = 34 and ends at 50.
    EXPECT_EQ(grid->CellRect(3, 2), (TRect{373, 34, 523, 50}));
    struct Case {
        int x, y, col, row;
    };
    // The line below or to the right of a cell counts as part of that cell, so y = 16 is still row
    // 0 and y = 17 is row 1. Points beyond the last column (530 > 523) or left of the first give
    // -1 for both values, even if the other one would be valid.
    for (const Case c : {Case{0, 0, 0, 0}, Case{219, 16, 0, 0}, Case{221, 17, 1, 1},
                         Case{522, 40, 3, 2}, Case{530, 40, -1, -1}, Case{-1, 3, -1, -1}}) {
        // Starts from a value no case expects, so outputs that were never written are noticed.
        int col = 9, row = 9;
        grid->MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST_F(Grid, PressSelectsReleaseClicksAndTheSecondPressDoubleClicks) {
    Send(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 40});
    Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 40});
    Send(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {10, 40});
    Send(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 40});
    // y = 40 lies in row 2 (34 to 50). Selecting comes before "down", and the second press does
    // not select again because the row is already the current one.
    const std::vector<std::string> expected = {
        "select 0,2", "down L [l] 10,40",  "click",        "up L [] 10,40",
        "dblclick",   "down L [ld] 10,40", "up L [] 10,40"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(grid->Row(), 2);
    // With row selection the range spans all columns, 0 to 3, although the press was in column 0.
    EXPECT_EQ(grid->Selection(), (TGridRect{0, 2, 3, 2}));
}

TEST_F(Grid, RightButtonNeitherSelectsNorClicks) {
    Send(widget, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {10, 40});
    Send(widget, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {10, 40});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"down R [r] 10,40", "up R [] 10,40"}));
    // The press was over row 2, but the current row is still the initial 1.
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(Grid, KeysMoveTheRowAndScrollItIntoView) {
    grid->KeyDown(Qt::Key_End);
    EXPECT_EQ(grid->Row(), 29);
    // 30 rows of 17 pixels need about 510, and the grid is 200 high, so row 29 can be visible only
    // if the top row has moved.
    EXPECT_GT(grid->TopRow(), 1);
    // Moving by key fires the click event too, just as a press with the mouse does.
    EXPECT_EQ(log.lines.back(), "click");
    const TRect last = grid->CellRect(0, 29);
    EXPECT_LE(last.Bottom, grid->Height());
    grid->KeyDown(Qt::Key_Home);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(Grid, HeightSetByCodeShowsOnTheWidget) {
    // Zero is a valid height and must not be raised to some minimum.
    grid->SetHeight(0);
    EXPECT_EQ(widget->height(), 0);
    grid->SetHeight(392);
    EXPECT_EQ(widget->height(), 392);
}

// --- Menus ---

TEST_F(Controls, MenuItemsShowOnTheirActionsAndOnlyHandlersSetCheckMarks) {
    QAction action(QString::fromUtf8("剪切探测"));
    TMenuItem item;
    BindMenuItem(item, &action);
    EXPECT_EQ(item.Caption(), "剪切探测");
    item.SetEnabled(false);
    EXPECT_FALSE(action.isEnabled());
    item.SetEnabled(true);
    item.SetChecked(true);
    EXPECT_TRUE(action.isChecked());
    item.SetCaption("C:\\x");
    EXPECT_EQ(action.text(), "C:\\x");

    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    // Qt flips the mark of a checkable action by itself when it is triggered, so the binding has
    // to put it back to what the item says.
    action.trigger();  // no handler changes the mark: it stays
    EXPECT_TRUE(item.Checked());
    EXPECT_TRUE(action.isChecked());
    item.Click();  // runs the action's connections
    // One run from the trigger and one from Click, which goes through the action and not only
    // through the item's own handler.
    EXPECT_EQ(runs, 2);
    item.SetVisible(false);
    EXPECT_FALSE(action.isVisible());
    UnbindMenuItem(item);
    EXPECT_EQ(ActionOf(item), nullptr);
}

TEST_F(Controls, PopupMenuFromItemsHasSeparatorsAndPictures) {
    TMenuItem root, play("播放"), separator("-"), rename("重命名文件");
    // Only this item has an image index. It refers to the single picture added to the list below,
    // so the third entry must come out without an icon.
    play.SetImageIndex(0);
    root.Add(&play);
    root.Add(&separator);
    root.Add(&rename);
    TImageList images;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    TBitmap b;
    b.SetImage(icon);
    images.Add(b);
    QWidget owner;
    QMenu* menu = CreatePopupMenu(root, &owner, &images);
    // An assertion that stops the test, because the lines below index the list up to 2.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("播放"));
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_TRUE(menu->actions()[2]->icon().isNull());
    // The items and the menu's actions have separate lifetimes, so the binding is undone while
    // both still exist.
    UnbindMenuItem(play);
    UnbindMenuItem(rename);
}

}  // namespace
