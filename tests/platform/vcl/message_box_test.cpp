// The message box on a screen 1024 pixels wide (the offscreen platform's screen, set by its
// configuration file): long names wrap so that the box and all of its text fit the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "platform/vcl/Dialogs.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

QApplication& App() {
    static int argc = 1;
    static char name[] = "message_box_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end: Qt does not take its application object apart after main returns.
    static QApplication* instance = [] {
        // The platform reads its screens when the application starts; the file can go then.
        QTemporaryDir dir;
        const QString config = dir.filePath("screens.json");
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(kScreenWidth)
                       .arg(kScreenHeight)
                       .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// What the box looked like once it was up.
struct Shown {
    QRect box;
    QRect ok;
    QString label;
    bool labelShowsAll = false;
    bool labelWrapped = false;  // the box broke lines of its own into more
};

// Shows the box through MessageDlg as the program does and closes it by its OK button.
Shown ShowBox(const std::string& text) {
    Shown shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown.box = box->frameGeometry();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        shown.ok = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        shown.label = label->text();
        // Nothing is cut off: the label is as wide as its widest unbreakable part and as high
        // as its text at that width.
        shown.labelShowsAll =
            label->minimumSizeHint().width() <= label->width() &&
            (!label->wordWrap() || label->heightForWidth(label->width()) <= label->height());
        shown.labelWrapped = label->wordWrap();
        ok->click();
    });
    EXPECT_EQ(MessageDlg(text, TMsgDlgType::mtError, mbOK), mrOk);
    return shown;
}

QString WithoutBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\n'));
    return s;
}

TEST(MessageBox, LongNamesWrapSoThatTheBoxAndAllItsTextFitTheScreen) {
    App();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().width(), kScreenWidth);
    const std::string name(300, 'n');
    struct Case {
        const char* what;
        std::string text;
    };
    for (const Case& c : {
             Case{"a 300-character name",
                  "The file /home/user/Music/record001.mp3 cannot be "
                  "renamed to " +
                      name + ".mp3: File name too long."},
             Case{"a long path with its folders", "The file /home/user/" + name + "/" + name + "/" +
                                                      name +
                                                      "/record001.mp3 cannot be "
                                                      "deleted: Permission denied."},
             Case{"a sentence just longer than a line",
                  "An MP3 recording is running. Stop it before converting a file to MP3. "
                  "A file is being converted to MP3 already."},
             Case{"a long Chinese name", "无法创建 /home/用户/" +
                                             [] {
                                                 std::string s;
                                                 for (int i = 0; i < 120; ++i) s += "录音";
                                                 return s;
                                             }()},
         }) {
        SCOPED_TRACE(c.what);
        const Shown shown = ShowBox(c.text);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(shown.box)) << shown.box.x() << "," << shown.box.width();
        // Room to spare on either side, where a window frame would go.
        EXPECT_LE(shown.box.width(), screen.width() * 3 / 4);
        EXPECT_TRUE(shown.box.contains(shown.ok));
        EXPECT_TRUE(shown.labelShowsAll) << shown.label.toStdString();
        // The lines as filled are the lines shown: the box breaks none of them again, which
        // left a short piece of each on a line of its own.
        EXPECT_FALSE(shown.labelWrapped) << shown.label.toStdString();
        // Wrapped, not shortened: every character of the text is there.
        EXPECT_EQ(WithoutBlanks(shown.label), WithoutBlanks(QString::fromStdString(c.text)));
    }
}

TEST(MessageBox, ShortTextsKeepTheirLinesAndCarriageReturnsBreakThem) {
    App();
    EXPECT_EQ(ShowBox("Folder - /tmp/x does not exist.").label, "Folder - /tmp/x does not exist.");
    EXPECT_EQ(ShowBox("a 已存在.\rDo you want to replace it?").label,
              QString::fromUtf8("a 已存在.\nDo you want to replace it?"));
    EXPECT_EQ(ShowBox("one\r\ntwo").label, "one\ntwo");
}

}  // namespace
