/*
 * Joins Qt windows to the TForm side: Qt's resize and state events are passed on once Widget() is
 * set, and the form's own events go out as signals. Both window classes follow the same order of
 * binding, creation and a destruction event that is raised once. The close box, Escape and
 * SetModalResult all meet in the dialog's closeEvent, where handlers may refuse and the modal
 * result is settled.
 */
#include "platform/vcl/VclForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

VclForm::VclForm(QWidget* parent) : QMainWindow(parent) {}

VclForm::~VclForm() {
    DestroyForm();
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void VclForm::BindForm() {
    Bind(this);
    // The first form window made stands for the program.
    if (Application->MainForm() == nullptr) Application->SetMainForm(this);
    // The form's own surface is its central widget: moves over it are the form's.
    if (QWidget* surface = centralWidget()) RouteMouseInput(this, surface);
}

void VclForm::CreateForm() {
    emit created(this);
}

void VclForm::DestroyForm() {
    if (destroyed_) return;
    // Set before the signal, so a handler that leads back here does not raise it twice. When the
    // form class has already made this call, the one in the base destructor does nothing.
    destroyed_ = true;
    emit destroying(this);
}

void VclForm::Resize() {
    TForm::Resize();
    emit resized(this);
}

void VclForm::MouseMove(TShiftState shift, int x, int y) {
    TForm::MouseMove(shift, x, y);
    emit mouseMoved(this, shift, x, y);
}

void VclForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (Widget() != nullptr) {
        WindowResized(event->size().width() + kFormFrameWidth,
                      event->size().height() + kFormFrameHeight);
    }
}

void VclForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && Widget() != nullptr) {
        WindowMinimized((windowState() & Qt::WindowMinimized) != 0);
    }
}

void VclForm::closeEvent(QCloseEvent* event) {
    // Handlers answer through the reference, so they must be connected directly; with none
    // connected the window closes.
    bool canClose = true;
    emit closeQuery(this, canClose);
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

// --- Dialogs ---

VclDialog::VclDialog(QWidget* parent) : QDialog(parent) {}

VclDialog::~VclDialog() {
    DestroyForm();
}

void VclDialog::BindForm() {
    // A size fixed before the binding (a single border) becomes the form's limits, which the
    // binding puts on the window; otherwise the binding would lift it.
    const bool fixed = minimumSize() == maximumSize();
    Bind(this);
    if (fixed) {
        Constraints().SetMinWidth(Width());
        Constraints().SetMaxWidth(Width());
        Constraints().SetMinHeight(Height());
        Constraints().SetMaxHeight(Height());
    }
}

void VclDialog::CreateForm() {
    emit created(this);
}

void VclDialog::SetSingleBorder() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what BindForm tests for, so this has to run before it.
    setFixedSize(size());
}

void VclDialog::DestroyForm() {
    if (destroyed_) return;
    destroyed_ = true;
    emit destroying(this);
}

int VclDialog::ShowModal() {
    // Clears the result of an earlier showing. The return value of exec is ignored, because
    // closeEvent leaves the answer in modalResult_.
    modalResult_ = 0;
    exec();
    return modalResult_;
}

void VclDialog::SetModalResult(int result) {
    modalResult_ = result;
    if (result != 0 && isVisible()) close();
}

void VclDialog::Resize() {
    TForm::Resize();
    emit resized(this);
}

void VclDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (Widget() != nullptr) {
        WindowResized(event->size().width() + kFormFrameWidth,
                      event->size().height() + kFormFrameHeight);
    }
}

void VclDialog::showEvent(QShowEvent* event) {
    const QString position = property("position").toString();
    QRect around;
    if (position == QLatin1String("poMainFormCenter")) {
        QWidget* owner = QApplication::activeWindow();
        if (owner != nullptr && owner != this) around = owner->frameGeometry();
    }
    // Without a window to centre on, the screen is used, as it is for any other non-empty
    // position; an empty one leaves the placement to Qt.
    if (around.isNull() && !position.isEmpty()) {
        if (QScreen* s = screen()) around = s->availableGeometry();
    }
    if (!around.isNull()) {
        // On a 1920 by 1080 area at 0,0 the centre is 959,539, so an outer size of 400 by 300
        // moves the dialog to 759,389.
        const QSize outer(width() + kFormFrameWidth, height() + kFormFrameHeight);
        move(around.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
    QDialog::showEvent(event);
    emit shown(this);
}

void VclDialog::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    emit closeQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    TCloseAction action = caHide;
    emit closing(this, action);
    if (action == caNone) {
        // A close refused here also takes back the result, so that a later use of the close box
        // gives mrCancel.
        modalResult_ = 0;
        event->ignore();
        return;
    }
    if (modalResult_ == 0) modalResult_ = mrCancel;
    emit closed(this);
    event->accept();
    // This hides the dialog and ends exec. The base class's closeEvent is not called because it
    // calls reject, which here leads back to close.
    QDialog::done(modalResult_);
}

// Escape closes the dialog like its close box.
void VclDialog::reject() {
    // QDialog's own reject would end the dialog without raising closeQuery.
    close();
}
