/*
 * Holds the state shared by the visible components and links each one to its Qt widget. Bind()
 * copies the widget's state into the component and installs an event filter on it; from then on
 * setters store a value first and pass it to the widget if there is one. Mouse input takes the
 * opposite path: the filter turns Qt events into calls of the component's virtual methods, which
 * run its events, and then emits the matching signal on widgets of the VclControlWidget kind. The
 * filter also serves as the way back from a widget to its component. The screen object at the end
 * manages the program-wide pointer.
 */
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>

#include "platform/vcl/VclWidgets.h"

namespace {

TShiftState KeysOf(Qt::KeyboardModifiers m) {
    unsigned bits = 0;
    if (m & Qt::ShiftModifier) bits |= ssShift;
    if (m & Qt::ControlModifier) bits |= ssCtrl;
    if (m & Qt::AltModifier) bits |= ssAlt;
    return TShiftState::FromBits(bits);
}

TShiftState ButtonsOf(Qt::MouseButtons b) {
    unsigned bits = 0;
    if (b & Qt::LeftButton) bits |= ssLeft;
    if (b & Qt::RightButton) bits |= ssRight;
    if (b & Qt::MiddleButton) bits |= ssMiddle;
    return TShiftState::FromBits(bits);
}

// For other buttons out stays unset, so callers must leave before using it; the filter then lets
// the event pass to the widget.
bool ToButton(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
        case Qt::LeftButton:
            out = TMouseButton::mbLeft;
            return true;
        case Qt::RightButton:
            out = TMouseButton::mbRight;
            return true;
        case Qt::MiddleButton:
            out = TMouseButton::mbMiddle;
            return true;
        default:
            return false;
    }
}

// Turns a widget's mouse input into the component's events, in the order the forms expect:
// a click comes on the release of the left button inside the component, before the release
// itself; a double click comes on the second press, before that press.
class ControlInput : public QObject {
  public:
    // The widget is the QObject parent and deletes the filter with itself. The object name is what
    // InputOf() searches for, and mouse tracking makes moves arrive while no button is held.
    ControlInput(TControl* control, QWidget* widget) : QObject(widget), control_(control) {
        setObjectName(kName);
        widget->installEventFilter(this);
        widget->setMouseTracking(true);
    }
    static constexpr const char* kName = "vclControlInput";
    TControl* control() const { return control_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        auto* vcl = qobject_cast<VclControlWidget*>(widget);
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* e = static_cast<QMouseEvent*>(event);
                TMouseButton button;
                if (!ToButton(e->button(), button)) return false;
                // On a press Qt's buttons() already includes the button going down: Shift with the
                // left button gives 1 | 8 = 9, and a double click adds 64 for 73.
                TShiftState shift = KeysOf(e->modifiers()) | ButtonsOf(e->buttons());
                const int x = static_cast<int>(e->position().x());
                const int y = static_cast<int>(e->position().y());
                // Qt sends press, release, double click, release. The double click does not set
                // leftPressed_, so the last release makes no second Click: the component sees
                // MouseDown, Click, MouseUp, DblClick, MouseDown, MouseUp.
                if (event->type() == QEvent::MouseButtonDblClick) {
                    shift |= ssDouble;
                    if (button == TMouseButton::mbLeft) {
                        control_->DblClick();
                        if (vcl) emit vcl->OnDblClick(control_);
                    }
                } else if (button == TMouseButton::mbLeft) {
                    leftPressed_ = true;
                }
                control_->MouseDown(button, shift, x, y);
                if (vcl) emit vcl->OnMouseDown(control_, button, shift, x, y);
                // A VclControlWidget has no further use for the event, so it ends here; any other
                // widget must still get it, or a slider, for one, would no longer follow the
                // mouse.
                return vcl != nullptr;
            }
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                TMouseButton button;
                if (!ToButton(e->button(), button)) return false;
                // On a release buttons() no longer includes the button let go, so a left MouseUp
                // carries no ssLeft; the button argument tells which one it was.
                const TShiftState shift = KeysOf(e->modifiers()) | ButtonsOf(e->buttons());
                const int x = static_cast<int>(e->position().x());
                const int y = static_cast<int>(e->position().y());
                if (button == TMouseButton::mbLeft && leftPressed_) {
                    // Cleared wherever the release happens, so a press dragged out of the
                    // component makes no click and leaves nothing behind for a later release.
                    leftPressed_ = false;
                    if (vcl && widget->rect().contains(x, y)) {
                        control_->Click();
                        emit vcl->OnClick(control_);
                    }
                }
                control_->MouseUp(button, shift, x, y);
                if (vcl) emit vcl->OnMouseUp(control_, button, shift, x, y);
                return vcl != nullptr;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                const TShiftState shift = KeysOf(e->modifiers()) | ButtonsOf(e->buttons());
                const int x = static_cast<int>(e->position().x());
                const int y = static_cast<int>(e->position().y());
                control_->MouseMove(shift, x, y);
                if (vcl) emit vcl->OnMouseMove(control_, shift, x, y);
                return vcl != nullptr;
            }
            default:
                return false;
        }
    }

  private:
    TControl* control_;
    bool leftPressed_ = false;
};

}  // namespace

// The object is not leaked: the filter makes the widget its parent.
void RouteMouseInput(TControl* control, QWidget* widget) {
    new ControlInput(control, widget);
}

namespace {

// The input filter a component put on a widget (only ControlInput objects carry its name).
ControlInput* InputOf(const QWidget* widget) {
    // Direct children only, because widgets inside this one may carry filters for components of
    // their own.
    QObject* child = widget->findChild<QObject*>(ControlInput::kName, Qt::FindDirectChildrenOnly);
    return static_cast<ControlInput*>(child);
}

}  // namespace

// Finds the component through the filter that Bind() or RouteMouseInput() left on the widget; null
// for a null widget or one without a filter.
TControl* ControlOf(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    ControlInput* input = InputOf(widget);
    return input ? input->control() : nullptr;
}

// A limit that crosses the other one moves it along, so the minimum never exceeds the maximum.
void TSizeConstraints::SetMinWidth(std::int32_t v) {
    minWidth_ = v;
    // 0 means no limit and must not be raised. With a maximum of 300, SetMinWidth(400) makes the
    // maximum 400 too, before OnChange runs, so a handler sees a consistent pair.
    if (v > 0 && maxWidth_ > 0 && maxWidth_ < v) maxWidth_ = v;
    Changed();
}
void TSizeConstraints::SetMaxWidth(std::int32_t v) {
    maxWidth_ = v;
    // Lifting the maximum with 0 leaves the minimum alone. An unset minimum needs no test of its
    // own, as 0 is never above a positive v.
    if (v > 0 && minWidth_ > v) minWidth_ = v;
    Changed();
}
void TSizeConstraints::SetMinHeight(std::int32_t v) {
    minHeight_ = v;
    if (v > 0 && maxHeight_ > 0 && maxHeight_ < v) maxHeight_ = v;
    Changed();
}
void TSizeConstraints::SetMaxHeight(std::int32_t v) {
    maxHeight_ = v;
    if (v > 0 && minHeight_ > v) minHeight_ = v;
    Changed();
}

TControl::TControl(QWidget* widget) : w_(std::make_unique<TControlWidget>()) {
    font_.OnChange = [this] { ApplyFont(); };
    // During this constructor a virtual call reaches the base Bound(), which does nothing. Kinds
    // with a Bound() of their own therefore pass nullptr here and call Bind() from their own
    // constructor, as TProgressBar does.
    if (widget != nullptr) Bind(widget);
}

TControl::~TControl() {
    if (QWidget* w = w_->widget) {
        // The filter holds a plain pointer to this component; left on the widget, it would send
        // input to a destroyed object. The widget itself is not owned and stays.
        if (ControlInput* input = InputOf(w)) {
            w->removeEventFilter(input);
            delete input;
        }
        w->update();
    }
}

QWidget* TControl::Widget() const {
    return w_->widget;
}

void TControl::Bind(QWidget* widget) {
    w_->widget = widget;
    if (widget == nullptr) return;
    new ControlInput(this, widget);
    // A name given earlier with SetName is kept.
    if (name_.empty()) name_ = widget->objectName().toStdString();

    const QRect g = widget->geometry();
    left_ = g.x();
    top_ = g.y();
    width_ = g.width();
    height_ = g.height();
    // Every child widget counts as not visible until its window is shown, so isVisible() would
    // mark all of a new form's components hidden. The two attributes together single out a widget
    // that was hidden on purpose.
    visible_ = !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                 widget->testAttribute(Qt::WA_WState_Hidden));
    enabled_ = !widget->testAttribute(Qt::WA_Disabled);
    hint_ = widget->toolTip().toStdString();
    const QVariant showHint = widget->property("showHint");
    if (showHint.isValid()) showHint_ = showHint.toBool();
    // Without a pointer of its own a widget reports its parent's, which must not be taken for the
    // component's.
    if (widget->testAttribute(Qt::WA_SetCursor)) cursor_ = FromQtCursor(widget->cursor().shape());

    // The font as the form gives it: the family and styles of the widget's font, the height in
    // pixels from "fontHeight" where the form gives it, and the colour from "fontColor".
    auto onChange = std::move(font_.OnChange);
    FromQFont(widget->font(), font_);
    const QVariant fontHeight = widget->property("fontHeight");
    if (fontHeight.isValid()) font_.SetHeight(fontHeight.toInt());
    const QVariant fontColor = widget->property("fontColor");
    if (fontColor.isValid()) font_.SetColor(FromQColor(fontColor.value<QColor>()));
    // Put back only after all parts of the font are read; a change reported in between would push
    // a half-read font to the widget. The ApplyFont() at the end does it once.
    font_.OnChange = std::move(onChange);
    const QVariant color = widget->property("color");
    if (color.isValid()) color_ = FromQColor(color.value<QColor>());

    // Runs after the common state is in place, so a kind's own Bound() can rely on it.
    Bound();
    ApplyFont();
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
}

void TControl::ApplyBounds() {
    if (QWidget* w = w_->widget) w->setGeometry(left_, top_, width_, height_);
}

void TControl::SetVisible(bool on) {
    visible_ = on;
    if (QWidget* w = w_->widget) w->setVisible(on);
}

void TControl::SetEnabled(bool on) {
    enabled_ = on;
    if (QWidget* w = w_->widget) w->setEnabled(on);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    // With hints off the widget gets an empty tooltip, while hint_ keeps the text for when
    // SetShowHint turns them on again.
    if (QWidget* w = w_->widget)
        w->setToolTip(showHint_ ? QString::fromStdString(hint) : QString());
}

void TControl::SetShowHint(bool on) {
    showHint_ = on;
    SetHint(hint_);
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (QWidget* w = w_->widget) {
        if (cursor == crDefault) {
            // Removes the widget's own pointer so that its parent's shows through; setting an
            // arrow would hide that one.
            w->unsetCursor();
        } else {
            w->setCursor(ToQtCursor(cursor));
        }
    }
}

void TControl::SetColor(TColor color) {
    color_ = color;
    ApplyFont();
}

void TControl::ApplyFont() {
    QWidget* w = w_->widget;
    if (w == nullptr) return;
    w->setFont(ToQFont(font_));
    if (qobject_cast<VclControlWidget*>(w) == nullptr && font_.Color() != clWindowText) {
        QPalette p = w->palette();
        // Which palette role colours the text depends on the widget: labels use WindowText, push
        // buttons ButtonText and entry fields Text, so all three are set.
        p.setColor(QPalette::WindowText, ToQColor(font_.Color()));
        p.setColor(QPalette::ButtonText, ToQColor(font_.Color()));
        p.setColor(QPalette::Text, ToQColor(font_.Color()));
        w->setPalette(p);
    }
    w->update();
}

void TControl::SetParent(TControl* parent) {
    // With a null parent, or while either side has no widget, the link is recorded but the widget
    // stays where it is.
    parent_ = parent;
    QWidget* w = w_->widget;
    if (w != nullptr && parent != nullptr && parent->Widget() != nullptr) {
        w->setParent(parent->Widget());
        // QWidget::setParent moves the widget to 0,0 and hides it, so the place and the visibility
        // must be given again, in this order, to avoid showing it in the wrong spot.
        ApplyBounds();
        w->setVisible(visible_);
    }
}

void TControl::BringToFront() {
    if (QWidget* w = w_->widget) w->raise();
}

void TControl::Invalidate() {
    if (QWidget* w = w_->widget) w->update();
}

// Without a widget there is no place on the screen to add, and the point comes back unchanged;
// ScreenToClient does the same.
TPoint TControl::ClientToScreen(TPoint p) const {
    if (QWidget* w = w_->widget) {
        const QPoint q = w->mapToGlobal(QPoint(p.X, p.Y));
        return TPoint{q.x(), q.y()};
    }
    return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
    if (QWidget* w = w_->widget) {
        const QPoint q = w->mapFromGlobal(QPoint(p.X, p.Y));
        return TPoint{q.x(), q.y()};
    }
    return p;
}

void TControl::Paint(QPainter*) {}

// The filter calls these methods before it emits the widget's signal, so the component's own event
// runs first. An override that does not call the base method suppresses that event but not the
// signal.
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

namespace {
TScreen theScreen;
}
TScreen* Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    // Must be read before cursor_ is overwritten, as it tells whether this object has a pointer on
    // Qt's override stack.
    const bool hadOverride = cursor_ != crDefault;
    cursor_ = cursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    // Qt stacks override pointers, so the old one is taken off before another goes on. From
    // crHourGlass to crNo this restores and sets, and a single crDefault afterwards brings the
    // normal pointer back.
    if (hadOverride) QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(QCursor(ToQtCursor(cursor)));
}

std::int32_t TScreen::PixelsPerInch() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 96;
    QScreen* s = QGuiApplication::primaryScreen();
    // Rounded because the cast alone would cut 119.6 down to 119 instead of giving 120.
    return s ? static_cast<std::int32_t>(std::nearbyint(s->logicalDotsPerInch())) : 96;
}

// Uses the same screen coordinates as ClientToScreen, so the result can go straight into
// ScreenToClient.
TPoint MousePos() {
    const QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
}
