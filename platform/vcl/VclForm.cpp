#include "platform/vcl/VclForm.h"

#include <QCloseEvent>
#include <QResizeEvent>

VclForm::VclForm(QWidget* parent) : QMainWindow(parent) {}

VclForm::~VclForm() {
    DestroyForm();
}

void VclForm::BindForm() {
    Bind(this);
    // The form's own surface is its central widget: moves over it are the form's.
    if (QWidget* surface = centralWidget()) RouteMouseInput(this, surface);
}

void VclForm::CreateForm() {
    emit created(this);
}

void VclForm::DestroyForm() {
    if (destroyed_) return;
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

void VclForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    emit closeQuery(this, canClose);
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}
