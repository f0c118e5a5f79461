#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>

#include "platform/vcl/Forms.h"

DialogSystemCalls DialogSystem;

namespace {

QMessageBox::StandardButtons QtButtons(int buttons) {
    QMessageBox::StandardButtons b;
    if (buttons & mbYes) b |= QMessageBox::Yes;
    if (buttons & mbNo) b |= QMessageBox::No;
    if (buttons & mbOK) b |= QMessageBox::Ok;
    if (buttons & mbCancel) b |= QMessageBox::Cancel;
    return b;
}

int FromQt(int button) {
    switch (button) {
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        case QMessageBox::Ok:
            return mrOk;
        case QMessageBox::Cancel:
            return mrCancel;
        default:
            return mrNone;
    }
}

// The widest a message box is laid out before it breaks its text's lines itself: half the
// screen, and no more than this. The text is filled to that less the room of the margins and
// the icon, so the box keeps the lines as filled instead of breaking each again.
constexpr int kMessageBoxMaxWidth = 500;
constexpr int kMessageBoxChrome = 100;

// How much of text, in whole characters, fits in room pixels: at least one character when
// atLeastOne is set, and then ending after the last "/" that fits, so that a path's folders stay
// whole where they can.
qsizetype FittingLength(const QString& text, const QFontMetrics& metrics, int room,
                        bool atLeastOne) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    for (qsizetype next = characters.toNextBoundary();
         next > 0 && metrics.horizontalAdvance(text.left(next)) <= room;
         next = characters.toNextBoundary()) {
        fits = next;
    }
    if (fits == 0 && atLeastOne) {
        characters.toStart();
        fits = characters.toNextBoundary();
    }
    const qsizetype slash = fits > 0 ? text.lastIndexOf(QLatin1Char('/'), fits - 1) : -1;
    if (slash > 0 && slash + 1 < fits) fits = slash + 1;
    return fits;
}

// The text with its lines filled up to width at the blanks; a word wider than a line (a long
// file name) goes on from where the line has got to and is broken where the lines end, so that
// it wraps instead of widening the box past the screen.
QString FitLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            if (metrics.horizontalAdvance(word) <= width) {
                lines << line;
                line = word;
                continue;
            }
            QString rest = word;
            line = line.isEmpty() ? QString() : line + QLatin1Char(' ');
            for (;;) {
                const qsizetype fits = FittingLength(
                    rest, metrics, width - metrics.horizontalAdvance(line), line.isEmpty());
                if (fits == rest.size()) break;
                lines << (line + rest.left(fits)).trimmed();
                line.clear();
                rest = rest.mid(fits);
            }
            line += rest;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void ShowMessage(const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons) {
    if (DialogSystem.Message) return DialogSystem.Message(MessageBoxCall{text, type, buttons});
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No window system: say it on the error stream and take the first answer offered.
        std::fprintf(stderr, "%s\n", text.c_str());
        return (buttons & mbOK) ? mrOk : (buttons & mbYes) ? mrYes : mrCancel;
    }
    QMessageBox box;
    // The application's title, as the form layer's boxes carry it.
    box.setWindowTitle(Application->Title().empty() ? QApplication::applicationDisplayName()
                                                    : QString::fromStdString(Application->Title()));
    // The texts break their lines with carriage returns, which a label does not break on.
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Lines no wider than half the screen the box is made on, a long file name broken too.
    if (const QScreen* screen = box.screen(); screen != nullptr) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QFontMetrics metrics(label != nullptr ? label->font() : box.font());
        const int width = std::min(screen->availableGeometry().width() / 2, kMessageBoxMaxWidth) -
                          kMessageBoxChrome;
        shown = FitLines(shown, metrics, width);
    }
    box.setText(shown);
    switch (type) {
        case TMsgDlgType::mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case TMsgDlgType::mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case TMsgDlgType::mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case TMsgDlgType::mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case TMsgDlgType::mtCustom:
            break;
    }
    box.setStandardButtons(QtButtons(buttons));
    return FromQt(box.exec());
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& text) {
    if (DialogSystem.InputBox) return DialogSystem.InputBox(InputBoxCall{caption, prompt, text});
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return text;
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setLabelText(QString::fromStdString(prompt));
    const QString shown = QString::fromStdString(text);
    box.setTextValue(shown);
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted) return text;
    // A text that is not valid UTF-8 is shown with replacement characters: left as shown, it
    // comes back as the bytes it was, not as those characters.
    if (box.textValue() == shown) return text;
    return box.textValue().toStdString();
}
