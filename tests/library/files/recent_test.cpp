/*
 * Checks how UpdateRecentFolders rewrites the first four recent folders and their menu captions
 * from the previous and the current folder. The fixture connects four menu items to the shared
 * FilesUi, and each case loads the shared Folders, makes one call and compares everything
 * afterwards. A last test makes the call with no items connected.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/global.h"
#include "library/Files.h"

namespace {

using Four = std::array<std::string, 4>;

struct RecentCase {
    const char* what;
    Four before;
    // The folder being left and the one now open; equal values stand for a call without a change
    // of folder.
    std::string previous, current;
    Four after;
    // Numbers follow the position, not the count of folders: with the second entry empty, the
    // third still reads "3. D".
    Four captions;
};

class RecentFolders : public ::testing::TestWithParam<RecentCase> {
  protected:
    void SetUp() override {
        ResetSharedState();
        FilesUi = FilesOutlets{};
        FilesUi.menuFolder1 = &items[0];
        FilesUi.menuFolder2 = &items[1];
        FilesUi.menuFolder3 = &items[2];
        FilesUi.menuFolder4 = &items[3];
        // An entry that ends up empty must have its caption cleared, which a caption that was
        // empty from the start could not show.
        for (auto& item : items) item.SetCaption("stale");
    }
    // The items die with the fixture while FilesUi lives on, so its pointers to them are dropped
    // here.
    void TearDown() override { FilesUi = FilesOutlets{}; }
    TMenuItem items[4];
};

TEST_P(RecentFolders, KeepTheListAndTheCaptions) {
    const RecentCase& c = GetParam();
    for (int i = 0; i < 4; ++i) Folders.RecentFolders[i] = c.before[i];
    Folders.PreviousFolder = c.previous;
    Folders.CurrentFolder = c.current;
    UpdateRecentFolders();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Folders.RecentFolders[i], c.after[i]) << c.what << ", entry " << i;
        EXPECT_EQ(items[i].Caption(), c.captions[i]) << c.what << ", item " << i + 1;
    }
    // A folder pushed out of the fourth place is gone: D in the first case must not turn up as the
    // fifth entry.
    for (int i = 4; i < 10; ++i) EXPECT_EQ(Folders.RecentFolders[i], "");
    // Both folders are only inputs to the update and must come out unchanged.
    EXPECT_EQ(Folders.CurrentFolder, c.current);
    EXPECT_EQ(Folders.PreviousFolder, c.previous);
}

// The current folder leaves the list and the previous one goes in front: with B chosen after X, A
// B C D becomes X A C D. One update closes up a single place, so X X C D with X current becomes
// empty, C, D, empty: one X is closed up, the other stays as a gap. Likewise two leading gaps
// before A B shrink to one, and pushing P then gives P, gap, A, B. Names compare by exact case, so
// /rec stays when /Rec is current.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFolders,
    ::testing::Values(
        RecentCase{"change through the browser",
                   {"A", "B", "C", "D"},
                   "X",
                   "Y",
                   {"X", "A", "B", "C"},
                   {"1. X", "2. A", "3. B", "4. C"}},
        RecentCase{"choose a recent folder",
                   {"A", "B", "C", "D"},
                   "X",
                   "B",
                   {"X", "A", "C", "D"},
                   {"1. X", "2. A", "3. C", "4. D"}},
        RecentCase{"start with the current folder first",
                   {"X", "B", "", "D"},
                   "X",
                   "X",
                   {"B", "", "D", ""},
                   {"1. B", "", "3. D", ""}},
        RecentCase{"start with the current folder twice",
                   {"X", "X", "C", "D"},
                   "X",
                   "X",
                   {"", "C", "D", ""},
                   {"", "2. C", "3. D", ""}},
        RecentCase{"a missing folder dropped",
                   {"A", "", "C", ""},
                   "",
                   "X",
                   {"A", "C", "", ""},
                   {"1. A", "2. C", "", ""}},
        RecentCase{"two gaps leave one",
                   {"", "", "A", "B"},
                   "",
                   "X",
                   {"", "A", "B", ""},
                   {"", "2. A", "3. B", ""}},
        RecentCase{"the folder left was in the list",
                   {"A", "X", "B", ""},
                   "X",
                   "Y",
                   {"X", "A", "B", ""},
                   {"1. X", "2. A", "3. B", ""}},
        RecentCase{"the gap moves down with the push",
                   {"", "", "A", "B"},
                   "P",
                   "X",
                   {"P", "", "A", "B"},
                   {"1. P", "", "3. A", "4. B"}},
        RecentCase{"another case is another folder",
                   {"/rec", "/Rec", "", ""},
                   "/REC",
                   "/Rec",
                   {"/REC", "/rec", "", ""},
                   {"1. /REC", "2. /rec", "", ""}},
        RecentCase{"an empty folder left is not pushed",
                   {"A", "B", "C", "D"},
                   "",
                   "X",
                   {"A", "B", "C", "D"},
                   {"1. A", "2. B", "3. C", "4. D"}},
        RecentCase{"the current folder left is not pushed",
                   {"A", "", "", ""},
                   "A",
                   "A",
                   {"", "", "", ""},
                   {"", "", "", ""}},
        RecentCase{"empty list", {"", "", "", ""}, "", "", {"", "", "", ""}, {"", "", "", ""}}));

// The list has to be updated even when there are no captions to set: Y is not in it, so X simply
// moves in ahead of A.
TEST(RecentFoldersWithoutMenu, RunsWithoutTheItems) {
    ResetSharedState();
    FilesUi = FilesOutlets{};
    Folders.RecentFolders[0] = "A";
    Folders.PreviousFolder = "X";
    Folders.CurrentFolder = "Y";
    UpdateRecentFolders();
    EXPECT_EQ(Folders.RecentFolders[0], "X");
    EXPECT_EQ(Folders.RecentFolders[1], "A");
}

}  // namespace
