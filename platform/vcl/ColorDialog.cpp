/*
 * Asks for a colour through the hook in DialogSystem when one is set, else through Qt's modal
 * dialog, where cancelling leaves Color as it was.
 */
#include <QApplication>
#include <QColorDialog>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclWidgets.h"

bool TColorDialog::Execute() {
    if (DialogSystem.ChooseColor) return DialogSystem.ChooseColor(Color);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QColor chosen = QColorDialog::getColor(ToQColor(Color), QApplication::activeWindow());
    if (!chosen.isValid()) return false;
    Color = FromQColor(chosen);
    return true;
}
