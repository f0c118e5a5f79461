/*
 * Exercises the string grid and the menu item as plain objects: each test builds its own, changes
 * properties and compares the state read back. Callbacks set on the objects record what they are
 * told in local variables, which shows which changes notify or ask and which stay silent. The menu
 * tests also pin down how a submenu and its items let go of each other.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"

namespace {

TEST(StringGrid, CellsReadAndWriteByColumnThenRow) {
    TStringGrid grid(4, 3);
    grid.Cells[3][2] = "last";
    grid.Cells[0][1] = std::string("first");
    EXPECT_EQ(std::string(grid.Cells[3][2]), "last");
    EXPECT_EQ(grid.Cell(0, 1), "first");
    EXPECT_EQ(grid.Cell(2, 3), "");  // outside: empty
    EXPECT_EQ(grid.Cell(-1, 0), "");
    EXPECT_THROW(grid.Cells[4][0] = "x", std::out_of_range);
    EXPECT_THROW(grid.SetCell(0, 3, "x"), std::out_of_range);
}

TEST(StringGrid, ResizingDropsCellsBeyondAndKeepsTheSelectionInside) {
    TStringGrid grid(4, 6);
    grid.SetFixedCols(0);
    grid.Cells[1][5] = "gone";
    grid.Cells[1][1] = "kept";
    grid.SetSelection(TGridRect{0, 5, 3, 5});
    // The last row is now 1, so the selected row 5 moves up to row 1 while columns 0 to 3 stay
    // selected.
    grid.SetRowCount(2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 1, 3, 1}));
    // Growing again must bring up empty cells: the shrink discarded the text of row 5 and did not
    // merely hide it.
    grid.SetRowCount(6);
    EXPECT_EQ(grid.Cell(1, 5), "");
    EXPECT_EQ(grid.Cell(1, 1), "kept");
    // The fixed rows always leave one row that is not fixed.
    grid.SetRowCount(1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_THROW(grid.SetFixedRows(1), std::out_of_range);
}

TEST(StringGrid, ProgramSelectionAsksNobodyButRowAndUserChoiceAsk) {
    TStringGrid grid(4, 5);
    grid.SetFixedCols(0);
    grid.SetRowSelect(true);
    std::vector<int> asked;
    bool allow = true;
    grid.OnSelectCell = [&](int, int row, bool& canSelect) {
        asked.push_back(row);
        canSelect = allow;
    };
    grid.SetSelection(TGridRect{0, 0, 0, 0});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 0, 3, 0}));  // whole rows
    EXPECT_EQ(grid.Row(), 0);

    grid.SetRow(2);
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(grid.Row(), 2);
    allow = false;
    EXPECT_FALSE(grid.SelectCell(1, 3));
    EXPECT_EQ(grid.Row(), 2);
    // Row 5 of a grid with rows 0 to 4 is an error, not a refusal, so it throws instead of
    // returning false.
    EXPECT_THROW(grid.SelectCell(0, 5), std::out_of_range);

    grid.SetSelection(TGridRect{0, 4, 3, 4});
    // The rectangle is accepted although the callback would still refuse, and the current column
    // is its right edge, 3, not its left.
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Col(), 3);
}

TEST(StringGrid, ReportsEachChangeOnce) {
    TStringGrid grid(4, 2);
    std::vector<std::string> seen;
    grid.OnChange = [&](const TGridChange& c) {
        // Each notice becomes kind@column,row. Changes that concern no single cell report -1,-1,
        // and so does the width of column 0.
        seen.push_back(std::to_string(static_cast<int>(c.Kind)) + "@" + std::to_string(c.Col) +
                       "," + std::to_string(c.Row));
    };
    grid.Cells[1][1] = "a";
    grid.Cells[1][1] = "a";  // unchanged: no notice
    grid.SetRowCount(3);
    grid.SetRowCount(3);
    grid.SetSelection(TGridRect{0, 2, 3, 2});
    grid.SetColWidth(0, 220);
    grid.SetEnabled(false);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0@1,1", "1@-1,-1", "2@-1,-1", "3@-1,-1", "4@-1,-1"}));
}

TEST(MenuItem, PropertiesNotifyOnChangeAndClickNeedsEnabled) {
    TMenuItem item("1. /a");
    std::vector<TMenuChangeKind> seen;
    item.OnChange = [&](TMenuItem&, TMenuChangeKind k) { seen.push_back(k); };
    int clicks = 0;
    TMenuItem* sender = nullptr;
    item.OnClick = [&](TMenuItem* s) {
        ++clicks;
        sender = s;
    };
    item.SetCaption("2. /b");
    item.SetCaption("2. /b");
    item.SetChecked(true);
    item.SetVisible(false);
    item.Click();  // hidden items still run their command when asked
    item.SetEnabled(false);
    item.Click();
    // Tag sends no notice, so the list below ends with Enabled.
    item.Tag = 3;
    EXPECT_EQ(seen,
              (std::vector<TMenuChangeKind>{TMenuChangeKind::Caption, TMenuChangeKind::Checked,
                                            TMenuChangeKind::Visible, TMenuChangeKind::Enabled}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, &item);
    EXPECT_EQ(item.Caption(), "2. /b");
}

TEST(MenuItem, SubmenuHoldsItemsInOrderWithoutOwningThem) {
    TMenuItem recent("最近文件夹");
    // Declared after recent, these are destroyed before it, so two is still listed when it goes
    // and recent must not touch it later.
    TMenuItem one, two;
    recent.Add(&one);
    recent.Add(&two);
    ASSERT_EQ(recent.Count(), 2);
    EXPECT_EQ(recent.Items(1), &two);
    EXPECT_EQ(two.Parent(), &recent);
    {
        TMenuItem three;
        recent.Add(&three);
        EXPECT_EQ(recent.Count(), 3);
    }
    EXPECT_EQ(recent.Count(), 2);  // a destroyed item leaves its menu
    recent.Remove(&one);
    EXPECT_EQ(recent.Items(0), &two);
    EXPECT_EQ(one.Parent(), nullptr);
}

}  // namespace
