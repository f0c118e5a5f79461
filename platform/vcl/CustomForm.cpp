/*
 * Keeps a form's outer size, limits and title in its own fields and mirrors them to a Qt widget
 * that covers only the client area. SetBounds carries a change outwards: it clamps, stores,
 * resizes the widget and then raises the resize event. WindowResized carries one inwards and only
 * stores and raises the event. Both compare with the stored size first, so a report of a size
 * already stored raises no second event.
 */
#include "platform/vcl/CustomForm.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclWidgets.h"

void HandleException(const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
}

namespace {

// A limit of 0 or less means no limit. The lower limit is applied last and so wins a conflict: v =
// 50 with lo = 200 and hi = 100 gives 200.
std::int32_t ClampTo(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    if (hi > 0) v = std::min(v, hi);
    if (lo > 0) v = std::max(v, lo);
    return v;
}

}  // namespace

TForm::TForm() : TControl(nullptr) {
    constraints_.OnChange = [this] {
        // The widget's limits change first, as Qt would hold the resize that follows to the old
        // ones. Passing the form its own bounds still matters, because SetBounds clamps them: at
        // width 300, a new minimum of 400 makes it 400.
        ApplyConstraints();
        SetBounds(left_, top_, width_, height_);
    };
}

void TForm::Bound() {
    QWidget* w = Widget();
    // The widget's title replaces a caption set before binding.
    caption_ = w->windowTitle().toStdString();
    // The window's widget size is the client area; the form's size includes the frame.
    width_ = w->width() + kFormFrameWidth;
    height_ = w->height() + kFormFrameHeight;
    const QVariant minW = w->property("minWidth"), maxW = w->property("maxWidth");
    const QVariant minH = w->property("minHeight"), maxH = w->property("maxHeight");
    // The handler is set aside while the limits load, so that a half-loaded set does not reach
    // SetBounds; ApplyConstraints then passes them on together.
    auto onChange = std::move(constraints_.OnChange);
    if (minW.isValid()) constraints_.SetMinWidth(minW.toInt());
    if (maxW.isValid()) constraints_.SetMaxWidth(maxW.toInt());
    if (minH.isValid()) constraints_.SetMinHeight(minH.toInt());
    if (maxH.isValid()) constraints_.SetMaxHeight(maxH.toInt());
    constraints_.OnChange = std::move(onChange);
    ApplyConstraints();
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    ApplyWindowTitle();
}

void TForm::ApplyWindowTitle() {
    QWidget* w = Widget();
    if (w == nullptr) return;
    const bool taskBar = minimized_ && Application->MainForm() == this;
    const QString title = QString::fromStdString(taskBar ? Application->Title() : caption_);
    if (w->windowTitle() != title) w->setWindowTitle(title);
}

void TForm::WindowMinimized(bool minimized) {
    minimized_ = minimized;
    ApplyWindowTitle();
}

void TForm::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) {
    // Clamping comes before the comparison, so a request that the limits bring back to the present
    // size counts as no change.
    width = ClampTo(width, constraints_.MinWidth(), constraints_.MaxWidth());
    height = ClampTo(height, constraints_.MinHeight(), constraints_.MaxHeight());
    const bool moved = left != left_ || top != top_;
    const bool sized = width != width_ || height != height_;
    if (!moved && !sized) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (QWidget* w = Widget()) {
        if (moved) w->move(left_, top_);
    }
    // The fields are already up to date here, so an OnResize handler reads the new size and may
    // call SetBounds again.
    if (sized) {
        ApplyBounds();
        Resize();
    }
}

void TForm::ApplyBounds() {
    if (QWidget* w = Widget()) w->resize(ClientWidth(), ClientHeight());
}

void TForm::ApplyConstraints() {
    QWidget* w = Widget();
    if (w == nullptr) return;
    // Limits are on the outer size, the widget's on the client area: a minimum width of 200
    // becomes 192.
    const int minW = constraints_.MinWidth() > 0 ? constraints_.MinWidth() - kFormFrameWidth : 0;
    const int minH = constraints_.MinHeight() > 0 ? constraints_.MinHeight() - kFormFrameHeight : 0;
    const int maxW =
        constraints_.MaxWidth() > 0 ? constraints_.MaxWidth() - kFormFrameWidth : QWIDGETSIZE_MAX;
    const int maxH = constraints_.MaxHeight() > 0 ? constraints_.MaxHeight() - kFormFrameHeight
                                                  : QWIDGETSIZE_MAX;
    // The model has the final say; keep Qt from resizing on its own while the limits change.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A limit smaller than the frame would come out negative: 5 - 8 = -3 is raised to 0 as a
    // minimum and to 1 as a maximum.
    w->setMinimumSize(std::max(minW, 0), std::max(minH, 0));
    w->setMaximumSize(std::max(maxW, 1), std::max(maxH, 1));
}

void TForm::ApplyFont() {
    QWidget* w = Widget();
    if (w == nullptr) return;
    w->setFont(ToQFont(font_));
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(color_));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

std::int32_t TForm::PixelsPerInch() const {
    // A value set by the program wins over the screen's; setting 0 or less goes back to asking the
    // screen.
    if (pixelsPerInch_ > 0) return pixelsPerInch_;
    if (QWidget* w = Widget()) {
        if (QScreen* s = w->screen()) {
            return static_cast<std::int32_t>(std::nearbyint(s->logicalDotsPerInch()));
        }
    }
    return Screen->PixelsPerInch();
}

TCanvas& TForm::Canvas() {
    // Assigned on each call, so a font an earlier caller put on the canvas does not carry over.
    canvas_.Font.Assign(font_);
    return canvas_;
}

void TForm::Resize() {
    if (OnResize) OnResize(this);
}

void TForm::WindowResized(std::int32_t width, std::int32_t height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Resize();
}
