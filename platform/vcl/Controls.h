// The base of every visible component: its place and size, visibility, enabled state, hint,
// cursor, font, colour and mouse events. A component holds its own state, so the logic and the
// tests can use it without a window; bound to a widget (the forms bind each component to the
// widget of the same name) it shows that state there and receives the widget's mouse input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"

class QWidget;

class TObject {
  public:
    virtual ~TObject() = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons held during a mouse event, and the double-click flag.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
class TShiftState {
  public:
    constexpr TShiftState() = default;
    constexpr TShiftState(TShiftFlag flag) : bits_(flag) {}
    static constexpr TShiftState FromBits(unsigned bits) {
        TShiftState s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Contains(TShiftFlag flag) const { return (bits_ & flag) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr unsigned Bits() const { return bits_; }
    constexpr TShiftState operator|(TShiftState other) const {
        return FromBits(bits_ | other.bits_);
    }
    constexpr TShiftState& operator|=(TShiftState other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr bool operator==(const TShiftState&) const = default;

  private:
    unsigned bits_ = 0;
};
constexpr TShiftState operator|(TShiftFlag a, TShiftFlag b) {
    return TShiftState::FromBits(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Mouse pointers, with the Windows numbers the forms use.
using TCursor = std::int32_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crHandPoint = -21;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Height and width limits of a window; 0 means no limit.
class TSizeConstraints {
  public:
    std::int32_t MinWidth() const { return minWidth_; }
    std::int32_t MaxWidth() const { return maxWidth_; }
    std::int32_t MinHeight() const { return minHeight_; }
    std::int32_t MaxHeight() const { return maxHeight_; }
    void SetMinWidth(std::int32_t v);
    void SetMaxWidth(std::int32_t v);
    void SetMinHeight(std::int32_t v);
    void SetMaxHeight(std::int32_t v);

    std::function<void()> OnChange;

  private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::int32_t minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
};

struct TControlWidget;

class TControl : public TObject {
  public:
    // Without a widget the component keeps its state only; with one it shows it there.
    explicit TControl(QWidget* widget = nullptr);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Binds the component to a widget: the widget's place, size, visibility, state, hint,
    // cursor and font become the component's, and its mouse input reaches the events below.
    void Bind(QWidget* widget);
    QWidget* Widget() const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
    void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height);
    TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }
    virtual std::int32_t ClientWidth() const { return width_; }
    virtual std::int32_t ClientHeight() const { return height_; }

    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);

    // Raises the component above its siblings.
    void BringToFront();
    // Asks the widget to paint again.
    void Invalidate();
    // Coordinates of a point of the component on the screen and back.
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Paints the component on its widget (images, labels and panels paint themselves).
    virtual void Paint(QPainter* painter);

    // What the widget calls on input; tests may call them too. Each runs its event, if any.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);

  protected:
    // Called after the component took a widget's state, for the kinds' own properties.
    virtual void Bound() {}
    // Pushes the font and colour to the widget.
    virtual void ApplyFont();
    // Places the widget; forms translate their outer size to the widget's size here.
    virtual void ApplyBounds();

    std::unique_ptr<TControlWidget> w_;
    std::string name_;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string hint_;
    bool showHint_ = true;  // the forms show their hints
    TCursor cursor_ = crDefault;
    TFont font_;
    TColor color_ = clBtnFace;
    TControl* parent_ = nullptr;
};

// The whole screen: the pointer shown everywhere while a long step runs.
class TScreen {
  public:
    TCursor Cursor() const { return cursor_; }
    // crHourGlass (or any pointer but crDefault) shows that pointer over every window of the
    // program until crDefault is set again.
    void SetCursor(TCursor cursor);
    std::int32_t PixelsPerInch() const;

  private:
    TCursor cursor_ = crDefault;
};
extern TScreen* Screen;

// Pointer position on the screen.
TPoint MousePos();
