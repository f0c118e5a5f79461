// The data side of the string grid: its cells, sizes, fixed rows, current cell and selection, with
// a change notice. The window binds a grid to its widget and paints it; the logic only reads and
// writes the data here. Cells outside the grid read as empty; writing one is an error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A cell range, corners included: columns Left to Right, rows Top to Bottom.
struct TGridRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

// What changed, for the widget that shows the grid. Col and Row name the cell of a Cell change
// and are -1 otherwise.
enum class TGridChangeKind { Cell, Size, Selection, Layout, Enabled };
struct TGridChange {
    TGridChangeKind Kind;
    std::int32_t Col = -1;
    std::int32_t Row = -1;
};

class TStringGrid;

// grid.Cells[col][row], read and written like the grid's own property.
class TGridCell {
  public:
    TGridCell(TStringGrid& grid, std::int32_t col, std::int32_t row)
        : grid_(grid), col_(col), row_(row) {}
    operator std::string() const;
    TGridCell& operator=(const std::string& text);
    TGridCell& operator=(const char* text) { return *this = std::string(text); }
    TGridCell& operator=(const TGridCell& other) { return *this = std::string(other); }
    bool operator==(const std::string& text) const { return std::string(*this) == text; }

  private:
    TStringGrid& grid_;
    std::int32_t col_;
    std::int32_t row_;
};

class TGridColumn {
  public:
    TGridColumn(TStringGrid& grid, std::int32_t col) : grid_(grid), col_(col) {}
    TGridCell operator[](std::int32_t row) const { return TGridCell(grid_, col_, row); }

  private:
    TStringGrid& grid_;
    std::int32_t col_;
};

class TGridCells {
  public:
    explicit TGridCells(TStringGrid& grid) : grid_(grid) {}
    TGridColumn operator[](std::int32_t col) const { return TGridColumn(grid_, col); }

  private:
    TStringGrid& grid_;
};

class TStringGrid {
  public:
    explicit TStringGrid(std::int32_t colCount = 5, std::int32_t rowCount = 5);
    TStringGrid(const TStringGrid&) = delete;
    TStringGrid& operator=(const TStringGrid&) = delete;

    // Cells[col][row]; the same through the two plain calls.
    TGridCells Cells{*this};
    const std::string& Cell(std::int32_t col, std::int32_t row) const;
    void SetCell(std::int32_t col, std::int32_t row, const std::string& text);

    // Growing adds empty cells; shrinking drops the cells beyond and keeps the current cell and
    // the selection inside the grid. Both counts are at least 1.
    std::int32_t ColCount() const { return colCount_; }
    void SetColCount(std::int32_t count);
    std::int32_t RowCount() const { return rowCount_; }
    void SetRowCount(std::int32_t count);
    // Header rows and columns at the top and left (not selectable by the user).
    std::int32_t FixedRows() const { return fixedRows_; }
    void SetFixedRows(std::int32_t count);
    std::int32_t FixedCols() const { return fixedCols_; }
    void SetFixedCols(std::int32_t count);

    // The current cell. Setting Row or Col moves there as a user's choice does: OnSelectCell is
    // asked first and may refuse, and the selection becomes that one cell (or row).
    std::int32_t Row() const { return currentRow_; }
    void SetRow(std::int32_t row);
    std::int32_t Col() const { return currentCol_; }
    void SetCol(std::int32_t col);
    // The selected range. Setting it asks nobody: its top-left corner becomes the anchor and its
    // bottom-right corner the current cell. With RowSelect it spans every column not fixed.
    TGridRect Selection() const;
    void SetSelection(const TGridRect& rect);
    // Whole-row selection: a selection always spans every column of its row.
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool on);

    // A user's choice of a cell (a click, the keyboard): asks OnSelectCell and, unless it refuses,
    // makes the cell current and selected. Returns whether the cell was taken.
    bool SelectCell(std::int32_t col, std::int32_t row);

    // Column widths and the row height in pixels, for the widget.
    std::int32_t ColWidth(std::int32_t col) const;
    void SetColWidth(std::int32_t col, std::int32_t width);
    std::int32_t DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(std::int32_t width);
    std::int32_t DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(std::int32_t height);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Asked before a user's choice moves the current cell; may set CanSelect to false.
    std::function<void(std::int32_t ACol, std::int32_t ARow, bool& CanSelect)> OnSelectCell;
    // Told after every change of data, size, selection, layout or enabled state.
    std::function<void(const TGridChange&)> OnChange;

  private:
    void Notify(TGridChangeKind kind, std::int32_t col = -1, std::int32_t row = -1);
    void ClampSelection();
    void MoveTo(std::int32_t col, std::int32_t row);

    std::int32_t colCount_;
    std::int32_t rowCount_;
    std::int32_t fixedRows_ = 1;
    std::int32_t fixedCols_ = 1;
    bool rowSelect_ = false;
    bool enabled_ = true;
    std::int32_t defaultColWidth_ = 64;
    std::int32_t defaultRowHeight_ = 24;
    std::vector<std::int32_t> colWidths_;
    std::vector<std::vector<std::string>> cells_;  // cells_[col][row]
    std::int32_t anchorCol_ = 1, anchorRow_ = 1;
    std::int32_t currentCol_ = 1, currentRow_ = 1;
};
