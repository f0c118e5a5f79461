/*
 * Lets the user pick a file to open: DialogSystem.OpenFile takes over the whole call when it is
 * set, otherwise Qt's dialog runs. On the Qt path FileName changes only after a file was accepted.
 */
#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/vcl/Dialogs.h"

namespace {

// "name|*.a;*.b|name2|*.c" as the dialog's name filters: "name (*.a *.b)", "name2 (*.c)".
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs and a last one without a partner is dropped: "a|*.x|b" gives the
    // single filter "a (*.x)", and an empty text gives none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

}  // namespace

bool TOpenDialog::Execute() {
    if (DialogSystem.OpenFile) return DialogSystem.OpenFile(*this);
    // A widget dialog needs a QApplication; with none, or only a QCoreApplication, the call counts
    // as cancelled.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().first().toStdString();
    return true;
}
