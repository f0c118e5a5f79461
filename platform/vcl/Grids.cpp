#include "platform/vcl/Grids.h"

#include <algorithm>
#include <stdexcept>

TGridCell::operator std::string() const {
    return grid_.Cell(col_, row_);
}

// Writes straight through to the grid, so a position outside it throws here, although reading the
// same position gives an empty string.
TGridCell& TGridCell::operator=(const std::string& text) {
    grid_.SetCell(col_, row_, text);
    return *this;
}

TStringGrid::TStringGrid(std::int32_t colCount, std::int32_t rowCount)
    : colCount_(std::max(colCount, 1)), rowCount_(std::max(rowCount, 1)) {
    // At least one row and one column stay unfixed: a grid with a single row gets 0 fixed rows
    // instead of the default 1.
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    // The first unfixed cell starts as the current one: column 1, row 1 in a 5 by 5 grid, but 0, 0
    // in a 1 by 1 grid.
    anchorCol_ = currentCol_ = fixedCols_;
    anchorRow_ = currentRow_ = fixedRows_;
    colWidths_.assign(colCount_, defaultColWidth_);
    cells_.assign(colCount_, std::vector<std::string>(rowCount_));
}

void TStringGrid::Notify(TGridChangeKind kind, std::int32_t col, std::int32_t row) {
    if (OnChange) OnChange(TGridChange{kind, col, row});
}

const std::string& TStringGrid::Cell(std::int32_t col, std::int32_t row) const {
    // The function returns a reference, so the empty text needs static storage to outlive the
    // call.
    static const std::string empty;
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return empty;
    return cells_[col][row];
}

void TStringGrid::SetCell(std::int32_t col, std::int32_t row, const std::string& text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) {
        throw std::out_of_range("Grid index out of range: cell " + std::to_string(col) + ", " +
                                std::to_string(row));
    }
    if (cells_[col][row] == text) return;
    cells_[col][row] = text;
    Notify(TGridChangeKind::Cell, col, row);
}

void TStringGrid::SetColCount(std::int32_t count) {
    count = std::max(count, 1);
    if (count == colCount_) return;
    colCount_ = count;
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    colWidths_.resize(colCount_, defaultColWidth_);
    cells_.resize(colCount_, std::vector<std::string>(rowCount_));
    ClampSelection();
    Notify(TGridChangeKind::Size);
}

void TStringGrid::SetRowCount(std::int32_t count) {
    count = std::max(count, 1);
    if (count == rowCount_) return;
    rowCount_ = count;
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    for (auto& column : cells_) column.resize(rowCount_);
    ClampSelection();
    Notify(TGridChangeKind::Size);
}

void TStringGrid::SetFixedRows(std::int32_t count) {
    if (count < 0 || count >= rowCount_) {
        throw std::out_of_range("Fixed row count must be less than row count");
    }
    if (count == fixedRows_) return;
    fixedRows_ = count;
    Notify(TGridChangeKind::Layout);
}

void TStringGrid::SetFixedCols(std::int32_t count) {
    if (count < 0 || count >= colCount_) {
        throw std::out_of_range("Fixed column count must be less than column count");
    }
    if (count == fixedCols_) return;
    fixedCols_ = count;
    Notify(TGridChangeKind::Layout);
}

void TStringGrid::ClampSelection() {
    anchorCol_ = std::clamp(anchorCol_, 0, colCount_ - 1);
    currentCol_ = std::clamp(currentCol_, 0, colCount_ - 1);
    anchorRow_ = std::clamp(anchorRow_, 0, rowCount_ - 1);
    currentRow_ = std::clamp(currentRow_, 0, rowCount_ - 1);
}

TGridRect TStringGrid::Selection() const {
    // The corners may be stored in either order, so the smaller and larger values are picked here.
    TGridRect r{std::min(anchorCol_, currentCol_), std::min(anchorRow_, currentRow_),
                std::max(anchorCol_, currentCol_), std::max(anchorRow_, currentRow_)};
    // The stored columns are overridden, not overwritten, so switching row selection off brings
    // the earlier column range back. With 5 columns and 1 fixed, the result runs from 1 to 4.
    if (rowSelect_) {
        r.Left = fixedCols_;
        r.Right = colCount_ - 1;
    }
    return r;
}

void TStringGrid::SetSelection(const TGridRect& rect) {
    anchorCol_ = rect.Left;
    anchorRow_ = rect.Top;
    currentCol_ = rect.Right;
    currentRow_ = rect.Bottom;
    ClampSelection();
    Notify(TGridChangeKind::Selection);
}

void TStringGrid::SetRowSelect(bool on) {
    if (on == rowSelect_) return;
    rowSelect_ = on;
    Notify(TGridChangeKind::Selection);
}

void TStringGrid::MoveTo(std::int32_t col, std::int32_t row) {
    anchorCol_ = currentCol_ = col;
    anchorRow_ = currentRow_ = row;
    Notify(TGridChangeKind::Selection);
}

bool TStringGrid::SelectCell(std::int32_t col, std::int32_t row) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) {
        throw std::out_of_range("Grid index out of range: cell " + std::to_string(col) + ", " +
                                std::to_string(row));
    }
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(col, row, canSelect);
    if (!canSelect) return false;
    MoveTo(col, row);
    return true;
}

void TStringGrid::SetRow(std::int32_t row) {
    // The result is dropped, so a refusal silently leaves the current cell where it was; a row
    // outside the grid still throws.
    SelectCell(currentCol_, row);
}

void TStringGrid::SetCol(std::int32_t col) {
    SelectCell(col, currentRow_);
}

std::int32_t TStringGrid::ColWidth(std::int32_t col) const {
    if (col < 0 || col >= colCount_) return defaultColWidth_;
    return colWidths_[col];
}

void TStringGrid::SetColWidth(std::int32_t col, std::int32_t width) {
    if (col < 0 || col >= colCount_) {
        throw std::out_of_range("Grid index out of range: column " + std::to_string(col));
    }
    if (colWidths_[col] == width) return;
    colWidths_[col] = width;
    Notify(TGridChangeKind::Layout);
}

void TStringGrid::SetDefaultColWidth(std::int32_t width) {
    defaultColWidth_ = width;
    colWidths_.assign(colCount_, width);
    Notify(TGridChangeKind::Layout);
}

void TStringGrid::SetDefaultRowHeight(std::int32_t height) {
    if (height == defaultRowHeight_) return;
    defaultRowHeight_ = height;
    Notify(TGridChangeKind::Layout);
}

void TStringGrid::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Notify(TGridChangeKind::Enabled);
}
