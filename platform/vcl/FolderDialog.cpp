#include <QApplication>
#include <QFileDialog>
#include <QUrl>

#include "platform/vcl/Dialogs.h"

bool BrowseForFolder(const std::string& title, std::string& folder) {
    if (DialogSystem.BrowseFolder) return DialogSystem.BrowseFolder(title, folder);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title),
                       QString::fromStdString(folder));
    // Folders only; the dialog has its own button for a new folder.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return false;
    // A place of the desktop's own (a network share, the trash) has no file-system path.
    const QList<QUrl> chosen = dialog.selectedUrls();
    folder = chosen.isEmpty() ? std::string() : chosen.first().toLocalFile().toStdString();
    return true;
}
