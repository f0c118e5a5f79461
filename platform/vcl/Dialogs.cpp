#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>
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
