/*
 * Shows a string grid in a widget: paints cells and lines, scrolls by whole rows, and turns mouse
 * and keys into selection. The Qt widget forwards its events to the control, which changes the
 * TStringGrid it inherits; the grid's change callback returns to GridChanged, which adjusts
 * scrolling and asks for a repaint. Painting, hit testing and the scroll bar share topRow_, the
 * first scrolling row shown, and height_, the widget height taken at the last resize. A row takes
 * its height plus one pixel and a column its width plus one, the extra pixel holding the grid
 * line, and the geometry methods must agree on this.
 */
#include "platform/vcl/GridControl.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/MenuBinding.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclWidgets.h"

namespace {

// The grid lines: a soft blue-grey that sits well on the light window colours.
const QColor kLineColor(168, 182, 200);

// Null when the control has no widget or one of another class; the control then works without
// scroll bar and signals, so callers test the result.
VclStringGrid* GridWidget(const TControl& c) {
    return qobject_cast<VclStringGrid*>(c.Widget());
}

}  // namespace

// The grid's widget hands its keys, wheel and size to the control it carries.
VclStringGrid::VclStringGrid(QWidget* parent)
    : VclControlWidget(parent), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
    // Stays hidden until UpdateScrollBar finds more rows than fit.
    scrollBar_->hide();
    setFocusPolicy(Qt::StrongFocus);
}

void VclStringGrid::keyPressEvent(QKeyEvent* event) {
    if (auto* grid = dynamic_cast<TStringGridControl*>(ControlOf(this))) {
        grid->KeyDown(event->key());
        // Accepted whether or not KeyDown uses the key, so it does not go on to the parent widget.
        event->accept();
        return;
    }
    VclControlWidget::keyPressEvent(event);
}

void VclStringGrid::wheelEvent(QWheelEvent* event) {
    if (auto* grid = dynamic_cast<TStringGridControl*>(ControlOf(this))) {
        // Qt reports 120 for a usual wheel notch, and 120 / 40 = 3. Turning away from the user is
        // positive and shows earlier rows, hence the subtraction: top row 10 becomes 7.
        const int steps = event->angleDelta().y() / 40;  // three rows a notch
        grid->SetTopRow(grid->TopRow() - steps);
        event->accept();
    }
}

void VclStringGrid::resizeEvent(QResizeEvent* event) {
    VclControlWidget::resizeEvent(event);
    const int w = scrollBar_->sizeHint().width();
    // The bar lies over the right edge of the grid and is placed even while hidden, so it is in
    // position when shown.
    scrollBar_->setGeometry(width() - w, 0, w, height());
    if (auto* grid = dynamic_cast<TStringGridControl*>(ControlOf(this))) grid->WidgetResized();
}

// The QPointer turns null when Qt destroys the menu, for instance along with its parent widget, so
// no dead menu is used. The flag tells whether this control made the menu and has to delete it.
struct TStringGridControl::Popup {
    QPointer<QMenu> menu;
    bool owned = false;
};

TStringGridControl::TStringGridControl(QWidget* widget)
    : TControl(nullptr), TStringGrid(5, 5), popup_(std::make_unique<Popup>()) {
    // The hooks are set before Bind, so that changes made while binding reach GridChanged. They
    // capture this, which ties them to this very object.
    TStringGrid::OnChange = [this](const TGridChange& change) { GridChanged(change); };
    TStringGrid::OnSelectCell = [this](std::int32_t col, std::int32_t row, bool& canSelect) {
        // The function handler is asked first and the widget's signal afterwards, about the same
        // canSelect.
        if (OnSelectCellEvent) OnSelectCellEvent(this, col, row, canSelect);
        if (auto* w = GridWidget(*this)) emit w->OnSelectCell(this, col, row, canSelect);
    };
    color_ = clWindow;
    if (widget != nullptr) Bind(widget);
}

TStringGridControl::~TStringGridControl() {
    // A menu handed in through SetPopupMenu is left to its owner.
    if (popup_->owned && popup_->menu) delete popup_->menu.data();
}

void TStringGridControl::Bound() {
    QWidget* w = Widget();
    w->setFocusPolicy(Qt::StrongFocus);
    // Settings come from the widget's dynamic or declared properties; one that is missing keeps
    // the grid's present value.
    const auto intProperty = [w](const char* name, std::int32_t fallback) {
        const QVariant v = w->property(name);
        return v.isValid() ? v.toInt() : fallback;
    };
    SetColCount(intProperty("colCount", ColCount()));
    SetRowCount(intProperty("rowCount", RowCount()));
    SetFixedCols(intProperty("fixedCols", FixedCols()));
    SetFixedRows(intProperty("fixedRows", FixedRows()));
    SetDefaultRowHeight(intProperty("defaultRowHeight", DefaultRowHeight()));
    SetDefaultColWidth(intProperty("defaultColWidth", DefaultColWidth()));
    const QVariant rowSelect = w->property("rowSelect");
    if (rowSelect.isValid()) SetRowSelect(rowSelect.toBool());
    const QVariant fixedColor = w->property("fixedColor");
    if (fixedColor.isValid()) fixedColor_ = FromQColor(fixedColor.value<QColor>());
    if (auto* g = GridWidget(*this)) {
        // The bar counts from the first scrolling row: with one fixed row, value 4 means top row
        // 5. UpdateScrollBar does the reverse, and the two must match.
        QObject::connect(g->ScrollBar(), &QScrollBar::valueChanged, g,
                         [this](int value) { SetTopRow(value + FixedRows()); });
    }
    UpdateScrollBar();
}

void TStringGridControl::SetEnabled(bool on) {
    // Only the grid side is switched here; GridChanged passes the change on to the control when
    // the grid reports it.
    TStringGrid::SetEnabled(on);
}

void TStringGridControl::SetFixedColor(TColor color) {
    fixedColor_ = color;
    Invalidate();
}

// Columns do not scroll. For widths 64 and 80, ColLeft(2) is 65 + 81 = 146, so passing ColCount()
// gives the full width including the last line.
std::int32_t TStringGridControl::ColLeft(std::int32_t col) const {
    std::int32_t x = 0;
    for (std::int32_t c = 0; c < col; ++c) x += ColWidth(c) + 1;
    return x;
}

// Fixed rows keep their place and the others are counted from topRow_. With a row height of 20,
// one fixed row and topRow_ 5, row 5 starts at 21 and row 6 at 42.
std::int32_t TStringGridControl::RowTop(std::int32_t row) const {
    const std::int32_t h = DefaultRowHeight() + 1;
    if (row < FixedRows()) return row * h;
    return (FixedRows() + row - topRow_) * h;
}

TRect TStringGridControl::CellRect(std::int32_t col, std::int32_t row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return TRect{};
    // A row scrolled away, or one that would fit only in part at the bottom, has an empty
    // rectangle, which Paint skips.
    if (row >= FixedRows() && (row < topRow_ || row >= topRow_ + VisibleRowCount())) {
        return TRect{};
    }
    const std::int32_t x = ColLeft(col), y = RowTop(row);
    return TRect{x, y, x + ColWidth(col), y + DefaultRowHeight()};
}

void TStringGridControl::MouseToCell(std::int32_t x, std::int32_t y, std::int32_t& col,
                                     std::int32_t& row) const {
    col = row = -1;
    if (x < 0 || y < 0) return;
    std::int32_t left = 0;
    for (std::int32_t c = 0; c < ColCount(); ++c) {
        if (x < left + ColWidth(c) + 1) {
            col = c;
            break;
        }
        left += ColWidth(c) + 1;
    }
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t line = y / h;
    std::int32_t r = line < FixedRows() ? line : topRow_ + (line - FixedRows());
    if (r < RowCount() && col >= 0) {
        row = r;
    } else {
        col = -1;
    }
}

// Counts whole scrolling rows only, and no more than remain below topRow_. A height of 120 with
// one fixed row and a pitch of 21 leaves 99 pixels, so 4 rows.
std::int32_t TStringGridControl::VisibleRowCount() const {
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t room = std::max(0, height_ - FixedRows() * h);
    return std::max<std::int32_t>(0, std::min(room / h, RowCount() - topRow_));
}

void TStringGridControl::SetTopRow(std::int32_t row) {
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t fit = std::max<std::int32_t>(1, (height_ - FixedRows() * h) / h);
    // The furthest top row still fills the window: 50 rows with room for 4 stop at 46. The maximum
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    const std::int32_t last = std::max(FixedRows(), RowCount() - fit);
    row = std::clamp(row, FixedRows(), last);
    // Without a change there is no repaint, so callers may pass the current row freely.
    if (row == topRow_) return;
    topRow_ = row;
    UpdateScrollBar();
    Invalidate();
}

// Scrolls no further than needed: a row above becomes the top one, a row below the last whole one.
// With room for 4 and top row 1, going to row 7 makes the top row 4. A current row among the fixed
// ones is in view anyway.
void TStringGridControl::ScrollToCurrent() {
    if (Row() < FixedRows()) return;
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t fit = std::max<std::int32_t>(1, (height_ - FixedRows() * h) / h);
    if (Row() < topRow_) SetTopRow(Row());
    if (Row() >= topRow_ + fit) SetTopRow(Row() - fit + 1);
}

void TStringGridControl::UpdateScrollBar() {
    auto* g = GridWidget(*this);
    if (g == nullptr) return;
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t fit = std::max<std::int32_t>(1, (height_ - FixedRows() * h) / h);
    const std::int32_t scrollable = RowCount() - FixedRows();
    QScrollBar* bar = g->ScrollBar();
    // setRange and setValue would otherwise emit valueChanged and re-enter SetTopRow while the bar
    // is half updated.
    const QSignalBlocker block(bar);
    if (scrollable > fit && height_ > 0) {
        // For 50 rows, one fixed and 4 fitting, the range is 0 to 45; value 45 is top row 46, the
        // same limit as in SetTopRow.
        bar->setRange(0, scrollable - fit);
        bar->setPageStep(fit);
        bar->setValue(topRow_ - FixedRows());
        bar->show();
    } else {
        bar->hide();
        // With nothing to scroll, or no height known yet, the view returns to the start; otherwise
        // rows above topRow_ would be out of reach without a bar.
        topRow_ = FixedRows();
    }
}

void TStringGridControl::Repaint() {
    // Paints before returning, whereas QWidget::update would wait for the event loop.
    if (QWidget* w = Widget()) w->repaint();
}

void TStringGridControl::GridChanged(const TGridChange& change) {
    QWidget* w = Widget();
    if (change.Kind == TGridChangeKind::Enabled && w != nullptr) {
        // The qualified call matters: the class's own SetEnabled would lead back to the grid
        // instead of the widget.
        TControl::SetEnabled(TStringGrid::Enabled());
    }
    if (change.Kind == TGridChangeKind::Size || change.Kind == TGridChangeKind::Layout) {
        // After rows are removed topRow_ may lie past the end, so it is pulled back to a row that
        // exists before the bar is worked out. The inner maximum keeps the bounds in order when
        // only fixed rows are left.
        topRow_ = std::clamp(topRow_, FixedRows(), std::max(FixedRows(), RowCount() - 1));
        UpdateScrollBar();
    }
    if (change.Kind == TGridChangeKind::Selection) ScrollToCurrent();
    Invalidate();
}

void TStringGridControl::DrawCell(std::int32_t col, std::int32_t row, const TRect& rect) {
    TGridDrawState state = 0;
    const bool fixed = row < FixedRows() || col < FixedCols();
    if (fixed) state |= gdFixed;
    const TGridRect sel = Selection();
    // Fixed cells are left out of the selection even when its rectangle covers them.
    if (!fixed && col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom) {
        state |= gdSelected;
    }
    if (col == Col() && row == Row()) state |= gdFocused;
    // Font and brush style are set afresh for each cell, because a draw handler may have changed
    // them for the one before.
    canvas_.Font.Assign(font_);
    canvas_.Brush.Style = TBrushStyle::bsSolid;
    if (defaultDrawing_) {
        if (fixed) {
            canvas_.Brush.Color = fixedColor_;
        } else if (state & gdSelected) {
            canvas_.Brush.Color = clHighlight;
            canvas_.Font.SetColor(clHighlightText);
        } else {
            canvas_.Brush.Color = color_;
        }
        canvas_.FillRect(rect);
        canvas_.TextOut(rect.Left + 2, rect.Top + 2, Cell(col, row));
        // Takes back the highlight text colour, so handlers start with the control's font; the
        // brush keeps the cell's background colour.
        canvas_.Font.Assign(font_);
    }
    // Handlers draw last, over the default drawing, or on the plain background when that is off.
    if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
    if (auto* w = GridWidget(*this)) emit w->OnDrawCell(this, col, row, rect, state);
}

void TStringGridControl::Paint(QPainter* painter) {
    QWidget* w = Widget();
    const int barWidth = GridWidget(*this) && GridWidget(*this)->ScrollBar()->isVisible()
                             ? GridWidget(*this)->ScrollBar()->width()
                             : 0;
    const QRect area(0, 0, w->width() - barWidth, w->height());
    painter->fillRect(area, ToQColor(color_));
    painter->setClipRect(area);
    canvas_.BeginPaint(painter);
    const std::int32_t visible = VisibleRowCount();
    std::vector<std::int32_t> rows;
    for (std::int32_t r = 0; r < FixedRows() && r < RowCount(); ++r) rows.push_back(r);
    // Fixed rows come first, then the scrolling rows in view; the line loop below uses the same
    // list.
    for (std::int32_t r = topRow_; r < topRow_ + visible; ++r) rows.push_back(r);
    for (std::int32_t r : rows) {
        for (std::int32_t c = 0; c < ColCount(); ++c) {
            const TRect rect = CellRect(c, r);
            if (rect.Width() <= 0 && rect.Height() <= 0) continue;
            painter->save();
            // Clipping keeps long text out of the next cell. setClipRect replaces the earlier
            // clip, so the area is intersected again to spare the scroll bar's strip.
            painter->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()) & area);
            DrawCell(c, r, rect);
            painter->restore();
        }
    }
    // One-pixel lines after every column and row that is shown.
    painter->setPen(kLineColor);
    // The lines end where the last shown row and column end. With a pitch of 21, one fixed row and
    // 4 visible ones, the bottom is 5 * 21 - 1 = 104.
    const std::int32_t bottom = RowTop(topRow_ + visible) - 1;
    const std::int32_t right = ColLeft(ColCount()) - 1;
    for (std::int32_t c = 1; c <= ColCount(); ++c) {
        const std::int32_t x = ColLeft(c) - 1;
        painter->drawLine(x, 0, x, bottom);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t y = RowTop(rows[i]) + DefaultRowHeight();
        painter->drawLine(0, y, right, y);
    }
    // The painter belongs to this paint only; once it is forgotten, later canvas calls draw
    // nothing.
    canvas_.EndPaint();
}

void TStringGridControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (QWidget* w = Widget()) w->setFocus(Qt::MouseFocusReason);
    // The second press of a double click does not select again, as the first one already did.
    if (button == TMouseButton::mbLeft && !shift.Contains(ssDouble)) {
        std::int32_t col, row;
        MouseToCell(x, y, col, row);
        // A press on a fixed cell, or outside the cells where both values are -1, leaves the
        // selection alone.
        if (row >= FixedRows() && col >= FixedCols()) SelectCell(col, row);
    }
    TControl::MouseDown(button, shift, x, y);
}

void TStringGridControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbRight && popupMenu_ != nullptr && Widget() != nullptr) {
        // The menu is built at the first right click and reused; if Qt has destroyed it meanwhile,
        // it is built again.
        if (!popup_->menu) {
            popup_->menu = CreatePopupMenu(*popupMenu_, Widget(), popupImages_);
            popup_->owned = true;
        }
        // popup() returns at once without waiting for a choice, and it takes screen coordinates.
        popup_->menu->popup(Widget()->mapToGlobal(QPoint(x, y)));
    }
}

// Moves the row and keeps the column. A page is the number of whole scrolling rows that fit, at
// least one: with 4 fitting, Page Down goes from row 10 to 14. Other keys return without effect.
void TStringGridControl::KeyDown(int key) {
    std::int32_t row = Row();
    const std::int32_t h = DefaultRowHeight() + 1;
    const std::int32_t page = std::max<std::int32_t>(1, (height_ - FixedRows() * h) / h);
    switch (key) {
        case Qt::Key_Up:
            row -= 1;
            break;
        case Qt::Key_Down:
            row += 1;
            break;
        case Qt::Key_PageUp:
            row -= page;
            break;
        case Qt::Key_PageDown:
            row += page;
            break;
        case Qt::Key_Home:
            row = FixedRows();
            break;
        case Qt::Key_End:
            row = RowCount() - 1;
            break;
        default:
            return;
    }
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (row == Row()) return;
    // A move by key counts as a click too, but only when the row really changed and the selection
    // was not refused.
    if (SelectCell(Col(), row)) {
        Click();
        if (auto* w = GridWidget(*this)) emit w->OnClick(this);
    }
}

// The items and images are kept as pointers and read at a later right click, so they must live
// until replaced. With shownAs null, MouseUp builds the menu itself.
void TStringGridControl::SetPopupMenu(TMenuItem* menu, const TImageList* images, QMenu* shownAs) {
    popupMenu_ = menu;
    popupImages_ = images;
    // A menu built from the previous items is deleted here, since clearing the owned flag below
    // would leave it without a deleter.
    if (popup_->owned && popup_->menu) delete popup_->menu.data();
    popup_->menu = shownAs;
    popup_->owned = false;
}

void TStringGridControl::WidgetResized() {
    // Taken before the bar is updated, because the number of fitting rows is worked out from
    // height_.
    if (QWidget* w = Widget()) height_ = w->height();
    UpdateScrollBar();
}
