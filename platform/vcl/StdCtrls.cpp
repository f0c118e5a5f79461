/*
 * Keeps the state of the standard controls in their own fields and mirrors it to a Qt widget where
 * one is bound. The Bound methods read the widget's starting state and, for the controls that take
 * input, connect its signals; from then on setters pass values to the widget, and signals bring
 * the user's input back to the fields and on to the handlers. Without a widget the setters still
 * keep the fields up to date. The label differs in that it measures and paints its text itself.
 */
#include "platform/vcl/StdCtrls.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/vcl/VclForm.h"
#include "platform/vcl/VclWidgets.h"

namespace {

QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

// Which Qt widget of a given kind a component is bound to, or none.
template <typename W>
W* WidgetAs(const TControl& c) {
    // Null comes back both for a control without a widget and for a widget of another class, so
    // callers need a single test.
    return qobject_cast<W*>(c.Widget());
}

}  // namespace

// --- TLabel ---

TLabel::TLabel(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

// The label's settings are read as named properties of the widget. An absent one gives an invalid
// QVariant and leaves the field at its present value, except the colour, which then becomes
// clDefault.
void TLabel::Bound() {
    QWidget* w = Widget();
    const QVariant caption = w->property("caption");
    if (caption.isValid()) caption_ = caption.toString().toStdString();
    const QVariant transparent = w->property("transparent");
    if (transparent.isValid()) transparent_ = transparent.toBool();
    const QVariant autoSize = w->property("autoSize");
    if (autoSize.isValid()) autoSize_ = autoSize.toBool();
    if (!w->property("color").isValid()) color_ = clDefault;  // the parent's colour
}

void TLabel::ApplyFont() {
    TControl::ApplyFont();
    // The size was measured with the old font, so it is taken again once the base class has
    // applied the new one.
    AdjustSize();
}

void TLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    AdjustSize();
    Invalidate();
}

void TLabel::SetTransparent(bool on) {
    transparent_ = on;
    Invalidate();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    // Measuring uses a canvas of its own with the label's font, not the widget's painter. The top
    // left corner stays put, so a centred or right-aligned label also grows to the right.
    TCanvas canvas;
    canvas.Font.Assign(font_);
    SetBounds(left_, top_, canvas.TextWidth(caption_), canvas.TextHeight(caption_));
}

void TLabel::Paint(QPainter* painter) {
    QWidget* w = Widget();
    if (!transparent_) {
        // clDefault means the parent's window colour, looked up at each paint so that a palette
        // change is followed; without a parent widget ToQColor decides.
        const QColor fill = color_ == clDefault && w->parentWidget() != nullptr
                                ? w->parentWidget()->palette().color(QPalette::Window)
                                : ToQColor(color_);
        painter->fillRect(w->rect(), fill);
    }
    const QFont font = ToQFont(font_);
    const QFontMetrics fm(font);
    const QString text = ToQString(caption_);
    int x = 0;
    // In a label 100 wide, a text of 60 starts at 40 when right-aligned and at 20 when centred. A
    // text wider than the label gives a negative start, so its beginning is cut off.
    if (alignment_ == TAlignment::taRightJustify) x = width_ - fm.horizontalAdvance(text);
    if (alignment_ == TAlignment::taCenter) x = (width_ - fm.horizontalAdvance(text)) / 2;
    painter->setFont(font);
    painter->setPen(enabled_ ? ToQColor(font_.Color()) : QColor(128, 128, 128));
    // drawText takes the baseline, so the ascent as y puts the top of the text line at the label's
    // top edge.
    painter->drawText(x, fm.ascent(), text);
}

// --- TButton ---

TButton::TButton(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TButton::Bound() {
    // Any kind of Qt button will do here; only the default state needs a QPushButton.
    auto* b = WidgetAs<QAbstractButton>(*this);
    if (b == nullptr) return;
    caption_ = b->text().toStdString();
    if (auto* p = WidgetAs<QPushButton>(*this)) default_ = p->isDefault();
    const QVariant modalResult = b->property("modalResult");
    if (modalResult.isValid()) modalResult_ = modalResult.toInt();
    // The order matters: Click and the widget's OnClick signal run first, and modalResult_ is read
    // after them, so a handler can still change the result or set it to 0 to keep the dialog open.
    QObject::connect(b, &QAbstractButton::clicked, b, [this, b] {
        Click();
        if (auto* v = qobject_cast<VclButton*>(b)) emit v->OnClick(this);
        // A button with a modal result gives it to its dialog, which then closes.
        if (modalResult_ != 0) {
            // The nearest enclosing VclDialog takes the result, through however many panels lie
            // between; outside a dialog nothing happens.
            for (QWidget* p = b->parentWidget(); p != nullptr; p = p->parentWidget()) {
                if (auto* dialog = qobject_cast<VclDialog*>(p)) {
                    dialog->SetModalResult(modalResult_);
                    break;
                }
            }
        }
    });
}

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* b = WidgetAs<QAbstractButton>(*this)) b->setText(ToQString(caption));
}

void TButton::SetDefault(bool on) {
    default_ = on;
    if (auto* p = WidgetAs<QPushButton>(*this)) p->setDefault(on);
}

// --- TEdit ---

TEdit::TEdit(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TEdit::Bound() {
    auto* e = WidgetAs<QLineEdit>(*this);
    if (e == nullptr) return;
    text_ = e->text().toStdString();
    readOnly_ = e->isReadOnly();
    // textChanged comes for typing and for setText alike. The field is stored first, so both the
    // OnChange handler and the receivers of the widget's signal read the new text.
    QObject::connect(e, &QLineEdit::textChanged, e, [this, e](const QString& t) {
        text_ = t.toStdString();
        if (OnChange) OnChange(this);
        if (auto* v = qobject_cast<VclEdit*>(e)) emit v->OnChange(this);
    });
}

void TEdit::SetText(const std::string& text) {
    if (auto* e = WidgetAs<QLineEdit>(*this)) {
        e->setText(ToQString(text));  // the widget's change notice runs OnChange
        text_ = text;
        return;
    }
    // Without a widget the comparison does what QLineEdit does by itself: setting the same text
    // again gives no notice.
    const bool changed = text != text_;
    text_ = text;
    if (changed && OnChange) OnChange(this);
}

void TEdit::SetReadOnly(bool on) {
    readOnly_ = on;
    if (auto* e = WidgetAs<QLineEdit>(*this)) e->setReadOnly(on);
}

// --- TCheckBox ---

TCheckBox::TCheckBox(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TCheckBox::Bound() {
    auto* c = WidgetAs<QAbstractButton>(*this);
    if (c == nullptr) return;
    caption_ = c->text().toStdString();
    checked_ = c->isChecked();
    // A click by the user toggles the box; the state change then runs OnClick once.
    QObject::connect(c, &QAbstractButton::toggled, c, [this, c](bool on) {
        if (on == checked_) return;
        // Stored before Click so that the handler reads the new state.
        checked_ = on;
        Click();
        if (auto* v = qobject_cast<VclCheckBox*>(c)) emit v->OnClick(this);
    });
}

void TCheckBox::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* c = WidgetAs<QAbstractButton>(*this)) c->setText(ToQString(caption));
}

void TCheckBox::SetChecked(bool on) {
    if (on == checked_) return;
    // checked_ is left alone on this path: if it were set first, the toggled connection would find
    // no difference and skip Click.
    if (auto* c = WidgetAs<QAbstractButton>(*this)) {
        c->setChecked(on);  // the toggle runs OnClick
        return;
    }
    checked_ = on;
    Click();
}

// --- TComboBox ---

TComboBox::TComboBox(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TComboBox::Bound() {
    auto* c = WidgetAs<QComboBox>(*this);
    if (c == nullptr) return;
    items_.clear();
    for (int i = 0; i < c->count(); ++i) items_.push_back(c->itemText(i).toStdString());
    itemIndex_ = c->currentIndex();
    // activated comes from a choice by the user, also when the same item is picked again, and not
    // from setCurrentIndex; so setting the index from code does not run OnChange.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [this, c](int index) {
        itemIndex_ = index;
        if (OnChange) OnChange(this);
        if (auto* v = qobject_cast<VclComboBox*>(c)) emit v->OnChange(this);
    });
}

// Rebuilds the widget's whole list from items_ after any change of the items; the fields are the
// master copy.
void TComboBox::Push() {
    auto* c = WidgetAs<QComboBox>(*this);
    if (c == nullptr) return;
    // Clearing and refilling move the widget's current index several times; blocked signals keep
    // listeners from seeing those steps.
    const QSignalBlocker block(c);
    c->clear();
    for (const auto& item : items_) c->addItem(ToQString(item));
    // Qt selects the first item added to an empty list, so the index is set last; -1 then shows no
    // choice.
    c->setCurrentIndex(itemIndex_);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    // The index is kept by position, not by text: index 2 stays with three new items, whatever the
    // third one says, and becomes -1 with two.
    if (itemIndex_ >= static_cast<std::int32_t>(items_.size())) itemIndex_ = -1;
    Push();
}

void TComboBox::AddItem(const std::string& item) {
    items_.push_back(item);
    Push();
}

void TComboBox::Clear() {
    items_.clear();
    itemIndex_ = -1;
    Push();
}

void TComboBox::SetItemIndex(std::int32_t index) {
    // An index outside the list means no choice instead of an error: with three items, 3 and -5
    // both become -1.
    if (index < -1 || index >= static_cast<std::int32_t>(items_.size())) index = -1;
    itemIndex_ = index;
    if (auto* c = WidgetAs<QComboBox>(*this)) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(index);
    }
}

std::string TComboBox::Text() const {
    // SetItems, Clear and SetItemIndex keep itemIndex_ at -1 or within items_, and this lookup
    // relies on it.
    return itemIndex_ >= 0 ? items_[static_cast<std::size_t>(itemIndex_)] : std::string();
}

// --- TGroupBox ---

TGroupBox::TGroupBox(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TGroupBox::Bound() {
    // With a widget that is not a QGroupBox the caption stays as it was.
    if (auto* g = WidgetAs<QGroupBox>(*this)) caption_ = g->title().toStdString();
}

void TGroupBox::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (auto* g = WidgetAs<QGroupBox>(*this)) g->setTitle(ToQString(caption));
}
