// The string grid as a component of a form: the data of TStringGrid shown in a widget, with the
// grid's colours, canvas, cell geometry, drawing and selection events and its popup menu.
// Rows are DefaultRowHeight high and columns ColWidth wide, with a one-pixel line after each.
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Grids.h"

class TMenuItem;
class TImageList;
class QMenu;

enum TGridDrawFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

class TStringGridControl : public TControl, public TStringGrid {
  public:
    explicit TStringGridControl(QWidget* widget = nullptr);
    ~TStringGridControl() override;

    // The control's enabled state is the grid's.
    bool Enabled() const { return TStringGrid::Enabled(); }
    void SetEnabled(bool on);

    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    // Fill and text of the cells before OnDrawCell runs; off, OnDrawCell paints alone.
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on) { defaultDrawing_ = on; }

    // The canvas of the paint in progress (outside a paint it only measures).
    TCanvas& Canvas() { return canvas_; }
    // The rectangle of a visible cell in the control's coordinates; empty for a hidden one.
    TRect CellRect(std::int32_t col, std::int32_t row) const;
    // The cell under a point of the control; -1, -1 outside every cell.
    void MouseToCell(std::int32_t x, std::int32_t y, std::int32_t& col, std::int32_t& row) const;
    // The first scrollable row shown.
    std::int32_t TopRow() const { return topRow_; }
    void SetTopRow(std::int32_t row);
    std::int32_t VisibleRowCount() const;
    // Paints the whole grid again now, while painting is possible.
    void Repaint();

    // The menu a right click opens, its items' pictures from images; shown as the given Qt
    // menu, or as one made from the items.
    TMenuItem* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TMenuItem* menu, const TImageList* images = nullptr,
                      QMenu* shownAs = nullptr);

    std::function<void(TObject* Sender, std::int32_t ACol, std::int32_t ARow, TRect Rect,
                       TGridDrawState State)>
        OnDrawCell;
    // Asked before a user's choice moves the current cell (TStringGrid::OnSelectCell is this
    // control's, which runs this event and the widget's signal).
    std::function<void(TObject* Sender, std::int32_t ACol, std::int32_t ARow, bool& CanSelect)>
        OnSelectCellEvent;

    void Paint(QPainter* painter) override;
    // The widget's input: a left press chooses the cell under it, a release after such a press
    // clicks, a second press double-clicks, a right release opens the popup menu, and the arrow
    // and page keys move the current row.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(int key);
    // The widget's size changed.
    void WidgetResized();

  protected:
    void Bound() override;

  private:
    void GridChanged(const TGridChange& change);
    void UpdateScrollBar();
    void ScrollToCurrent();
    std::int32_t ColLeft(std::int32_t col) const;
    std::int32_t RowTop(std::int32_t row) const;
    void DrawCell(std::int32_t col, std::int32_t row, const TRect& rect);

    TCanvas canvas_;
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    std::int32_t topRow_ = 1;
    bool pressedLeft_ = false;
    bool doubleClicked_ = false;
    TMenuItem* popupMenu_ = nullptr;
    const TImageList* popupImages_ = nullptr;
    struct Popup;
    std::unique_ptr<Popup> popup_;
};
