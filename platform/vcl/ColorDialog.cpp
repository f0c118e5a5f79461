/*
 * Lets the user pick a colour, through the installed hook if there is one and otherwise through
 * Qt's dialog, which needs a running QApplication.
 */
#include <QApplication>
#include <QColorDialog>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclWidgets.h"

namespace {

ColorDialogHook& hook() {
    static ColorDialogHook h;
    return h;
}

}  // namespace

void SetColorDialogHook(ColorDialogHook h) { hook() = std::move(h); }

bool TColorDialog::Execute() {
    if (hook()) return hook()(Color);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QColor chosen = QColorDialog::getColor(ToQColor(Color), QApplication::activeWindow());
    // Cancelling yields an invalid colour; Color then keeps its value.
    if (!chosen.isValid()) return false;
    Color = FromQColor(chosen);
    return true;
}
