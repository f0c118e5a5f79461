/*
 * Runs the eight file-list sorts on a real TStringGrid and checks the row files, cell texts,
 * selection and taken flags they leave behind. Load fills the shared FileList and sizes the grid;
 * a test then sets View.SortCode and calls SortFileList, or calls one sort directly, and reads the
 * order back with Rows. The fixture has to point FilesUi at its grid before that. The last test
 * holds SortFileList against PassSort, a plain quadratic reference: RunSort starts both from the
 * same state, and the two Outcomes must agree down to the order of the grid's change notices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/vcl/SysUtils.h"

namespace {

// The field order matters, since tests fill entries by position: {"big", "", "3145728"} sets name,
// duration and size and leaves age and date at their defaults.
struct Entry {
    std::string name;
    std::string duration = "00:00:01";
    // Kept as text like the list's own sizes. PassSort parses it with std::stoll, so it has to
    // hold a number when sorting by size.
    std::string sizeKB = "1";
    std::int32_t age = 0;
    std::string date = "d";
};

// Puts the entries into the file list in scan order, as a scan leaves it, with a grid of
// FileCount + 1 rows (2 when empty).
void Load(const std::vector<Entry>& entries, TStringGrid& grid) {
    FileListState& l = FileList;
    std::size_t n = entries.size();
    l.FileCount = static_cast<std::int32_t>(n);
    // Files are numbered from 1, so every array gets one slot more than there are files and slot 0
    // stays blank.
    l.FileNames.assign(n + 1, "");
    l.FileTitles.assign(n + 1, "");
    l.RowFiles.assign(n + 1, "");
    l.FileDurations.assign(n + 1, "");
    l.FileSizesKB.assign(n + 1, "");
    l.FileDates.assign(n + 1, "");
    l.FileAges.assign(n + 1, 0);
    l.SortTaken.assign(n + 1, false);
    for (std::size_t i = 1; i <= n; ++i) {
        const Entry& e = entries[i - 1];
        // All three get the same text, so the order in RowFiles can be compared with entry names.
        // RowFiles starts in scan order, which lets a test see that a sort moved nothing.
        l.FileNames[i] = l.FileTitles[i] = l.RowFiles[i] = e.name;
        l.FileDurations[i] = e.duration;
        l.FileSizesKB[i] = e.sizeKB;
        l.FileAges[i] = e.age;
        l.FileDates[i] = e.date;
    }
    grid.SetRowCount(n > 0 ? static_cast<std::int32_t>(n) + 1 : 2);
}

// Skips slot 0. n must not exceed FileCount, because RowFiles ends at that index.
std::vector<std::string> Rows(std::int32_t n) {
    return std::vector<std::string>(FileList.RowFiles.begin() + 1,
                                    FileList.RowFiles.begin() + 1 + n);
}

class FileSorts : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        FilesUi = FilesOutlets{};
        FilesUi.SGridFiles = &grid;
        grid.SetFixedCols(0);
        // With row select a selection spans the full row: setting {0, 0, 0, 0} reads back as {0,
        // 0, 3, 0}, which the selection test relies on.
        grid.SetRowSelect(true);
        SortSelection = TGridRect{};
        // Fixed here so that the expected size text "12,345" does not depend on the machine's
        // locale.
        FormatSettings.ThousandSeparator = ",";
    }
    void TearDown() override {
        // The grid is a member and goes away with the fixture, so the shared pointer to it must
        // not outlive the test.
        FilesUi = FilesOutlets{};
        FormatSettings = saved;
    }
    TStringGrid grid{4, 2};
    // Copied when the fixture is constructed, before SetUp changes the separator.
    TFormatSettings saved = FormatSettings;
};

TEST_F(FileSorts, ThreeFilesInEveryOrder) {
    const std::vector<Entry> files = {
        {"a.wav", "00:00:03", "2", 300, "da"},
        {"B.wav", "00:00:01", "1", 100, "dB"},
        {"c.mp3", "00:00:03", "2", 200, "dc"},
    };
    // Odd codes sort ascending and even ones descending, in pairs by name, duration, size and age.
    // a.wav and c.mp3 share duration and size, so codes 3 to 6 also show the order of ties.
    const struct {
        int code;
        std::vector<std::string> rows;
    } cases[] = {
        {1, {"a.wav", "B.wav", "c.mp3"}},
        {2, {"c.mp3", "B.wav", "a.wav"}},
        // Equal keys: reverse scan order ascending, scan order descending.
        {3, {"B.wav", "c.mp3", "a.wav"}},
        {4, {"a.wav", "c.mp3", "B.wav"}},
        {5, {"B.wav", "c.mp3", "a.wav"}},
        {6, {"a.wav", "c.mp3", "B.wav"}},
        {7, {"B.wav", "c.mp3", "a.wav"}},
        {8, {"a.wav", "c.mp3", "B.wav"}},
    };
    for (const auto& c : cases) {
        // Loading again for each code clears SortTaken, so the flags checked below were set by
        // this sort and not by the one before.
        Load(files, grid);
        View.SortCode = c.code;
        SortFileList();
        const std::vector<std::string>& expected = c.rows;
        EXPECT_EQ(Rows(3), expected) << "code " << c.code;
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(std::string(grid.Cells[0][r]), "        " + expected[r - 1]);
        }
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(FileList.SortTaken[i]);
    }
}

// The name is indented by eight spaces and the other cells by six. The size shows seven because
// the formatted number brings a leading space of its own. The trailing spaces of the date are
// kept.
TEST_F(FileSorts, RowsHoldTheFourCellTexts) {
    Load({{"a.wav", "00:01:02", "12345", 5, "2024-03-07  09:05:06   "}}, grid);
    SortByNameAsc();
    EXPECT_EQ(std::string(grid.Cells[0][1]), "        a.wav");
    EXPECT_EQ(std::string(grid.Cells[1][1]), "      00:01:02");
    EXPECT_EQ(std::string(grid.Cells[2][1]), "       12,345");
    EXPECT_EQ(std::string(grid.Cells[3][1]), "      2024-03-07  09:05:06   ");
}

// The place of x_1.wav shows that letters fold to upper case: '_' is 0x5F, above 'B' (0x42) but
// below 'b' (0x62), so folding to lower case would put it before xa.wav. '~' is 0x7E, and the
// UTF-8 bytes of é start at 0xC3.
TEST_F(FileSorts, NamesFoldOnlyAsciiLettersAndBytesAbove127ComeLast) {
    Load({{"x_1.wav"}, {"é.wav"}, {"xa.wav"}, {"x1.wav"}, {"XB.wav"}, {"~.wav"}, {"Xa.mp3"}}, grid);
    SortByNameAsc();
    EXPECT_EQ(Rows(7), (std::vector<std::string>{"x1.wav", "Xa.mp3", "xa.wav", "XB.wav", "x_1.wav",
                                                 "~.wav", "é.wav"}));
}

// The fields have a fixed width, so comparing the texts gives the order in time. "00:01:60" is a
// text of its own and comes before "00:02:00", although both mean 120 seconds.
TEST_F(FileSorts, DurationTextsSortByTime) {
    Load({{"b", "00:02:00"}, {"a", "00:01:60"}, {"c", "01:00:00"}, {"d", "00:00:00"}}, grid);
    SortByDurationAsc();
    EXPECT_EQ(Rows(4), (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST_F(FileSorts, SizesAndDatesCompareAsSignedNumbers) {
    // Compared as text, "10" and "3145728" would both come before "9".
    Load({{"big", "", "3145728"}, {"nine", "", "9"}, {"zero", "", "0"}, {"ten", "", "10"}}, grid);
    SortBySizeAsc();
    EXPECT_EQ(Rows(4), (std::vector<std::string>{"zero", "nine", "ten", "big"}));

    // A date of 2044 or later packs to a negative number and counts as the oldest.
    const std::int32_t y1980 = PackDosDateTime(1980, 1, 1, 0, 0, 0);
    const std::int32_t y2024 = PackDosDateTime(2024, 1, 1, 0, 0, 0);
    // A DOS date keeps the years since 1980 in its top seven bits. 2050 gives 70, which reaches 64
    // and so sets the sign bit; 2024 gives 44 and stays positive.
    const std::int32_t y2050 = PackDosDateTime(2050, 1, 1, 0, 0, 0);
    Load({{"1980", "", "1", y1980}, {"2050", "", "1", y2050}, {"2024", "", "1", y2024}}, grid);
    SortByDateAsc();
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"2050", "1980", "2024"}));
    SortByDateDesc();
    EXPECT_EQ(Rows(3), (std::vector<std::string>{"2024", "1980", "2050"}));
}

TEST_F(FileSorts, SelectsTheRowOfTheBareCurrentFileOnly) {
    const std::vector<Entry> files = {{"a.wav"}, {"B.wav"}, {"c.mp3"}};
    grid.SetSelection(TGridRect{0, 0, 0, 0});

    Load(files, grid);
    Selection.CurrentFile = "c.mp3";
    SortByNameDesc();
    EXPECT_EQ(SortSelection, (TGridRect{0, 1, 3, 1}));
    EXPECT_EQ(grid.Selection(), (TGridRect{0, 1, 3, 1}));
    EXPECT_EQ(grid.Row(), 1);

    // A full path or another case selects nothing: grid and SortSelection stay as they were.
    for (const char* current : {"/home/u/rec/B.wav", "b.wav", ""}) {
        // Only the grid is reset here. SortSelection still holds row 1 from the descending sort
        // above, and that is what it must keep.
        grid.SetSelection(TGridRect{0, 0, 0, 0});
        Selection.CurrentFile = current;
        SortByNameAsc();
        EXPECT_EQ(grid.Selection(), (TGridRect{0, 0, 3, 0})) << current;
        EXPECT_EQ(SortSelection, (TGridRect{0, 1, 3, 1})) << current;
    }
}

TEST_F(FileSorts, NoFilesChangesNothing) {
    Load({}, grid);
    // Row 1 is the only row below the heading in an empty list. The text is written before
    // OnChange is set, so it is not counted as a change.
    grid.Cells[0][1] = "left by the scan";
    int changes = 0;
    grid.OnChange = [&](const TGridChange&) { ++changes; };
    for (int code = 1; code <= 8; ++code) {
        View.SortCode = code;
        SortFileList();
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(std::string(grid.Cells[0][1]), "left by the scan");
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST_F(FileSorts, CodesOutsideOneToEightSortNothing) {
    Load({{"b"}, {"a"}}, grid);
    int changes = 0;
    grid.OnChange = [&](const TGridChange&) { ++changes; };
    for (int code : {0, 9, -1, 100}) {
        View.SortCode = code;
        SortFileList();
    }
    EXPECT_EQ(changes, 0);
    // Scan order is b, a, which an ascending name sort would turn round, so an unwanted sort would
    // show.
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(FileList.SortTaken[1]);
}

// --- The same rows as repeated selection passes ---

// The passes, written out as the file-list order is defined: for k = 1 to FileCount, the
// greatest key not yet taken (the first in scan order among equals) fills row k (descending) or
// row FileCount + 1 - k (ascending).
int CompareText(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes are compared unsigned; as signed chars those above 127 would be negative and come
        // first.
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first: "a" before "a.wav".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void PassSort(int code) {
    FileListState& l = FileList;
    const int n = l.FileCount;
    for (int i = 1; i <= n; ++i) l.SortTaken[i] = false;
    if (n == 0) return;
    // Code 5 gives column (5 - 1) / 2 = 2, the size, and being odd it sorts ascending.
    const int column = (code - 1) / 2;
    const bool descending = code % 2 == 0;
    auto greater = [&](int a, int b) {
        switch (column) {
            case 0:
                return CompareText(l.FileTitles[a], l.FileTitles[b]) > 0;
            case 1:
                return CompareText(l.FileDurations[a], l.FileDurations[b]) > 0;
            case 2:
                return std::stoll(l.FileSizesKB[a]) > std::stoll(l.FileSizesKB[b]);
            default:
                return l.FileAges[a] > l.FileAges[b];
        }
    };
    TStringGrid* grid = FilesUi.SGridFiles;
    for (int k = 1; k <= n; ++k) {
        int p = 0;
        for (int i = 1; i <= n; ++i) {
            if (l.SortTaken[i]) continue;
            // File numbers start at 1, so p == 0 means nothing has been picked in this pass. The
            // strict comparison keeps the earliest file among equals.
            if (p == 0 || greater(i, p)) p = i;
        }
        l.SortTaken[p] = true;
        // With three files the first pass fills row 3 when ascending and row 1 when descending. As
        // the earliest of equal files is taken first, ties end up in reverse scan order when
        // ascending.
        int r = descending ? k : n + 1 - k;
        l.RowFiles[r] = l.FileNames[p];
        grid->Cells[0][r] = "        " + l.FileTitles[p];
        grid->Cells[1][r] = "      " + l.FileDurations[p];
        grid->Cells[2][r] = "      " + FormatFileSize(l.FileSizesKB[p]);
        grid->Cells[3][r] = "      " + l.FileDates[p];
        // Names may repeat, and each match selects again, so the last row written wins: the
        // topmost match when ascending, the lowest when descending.
        if (Selection.CurrentFile == l.RowFiles[r]) {
            SortSelection = TGridRect{0, r, 3, r};
            grid->SetSelection(SortSelection);
        }
    }
}

struct Outcome {
    std::vector<std::string> rowFiles;
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> taken;
    TGridRect sortSelection, gridSelection;
    std::vector<std::string> notices;  // every change the grid reported, in order
};

Outcome RunSort(const std::vector<Entry>& entries, const std::string& current, int code,
                const std::function<void()>& sort) {
    TStringGrid grid(4, 2);
    grid.SetFixedCols(0);
    FilesUi.SGridFiles = &grid;
    Load(entries, grid);
    Selection.CurrentFile = current;
    // The passes write a right edge of 3, so this value still being there afterwards means that no
    // row was selected.
    SortSelection = TGridRect{0, 9, 9, 9};
    grid.SetSelection(TGridRect{0, 0, 0, 0});
    Outcome out;
    // Set only after loading and the first selection, so the notices hold nothing but the sort's
    // own changes, each as kind:column,row.
    grid.OnChange = [&](const TGridChange& c) {
        out.notices.push_back(std::to_string(static_cast<int>(c.Kind)) + ":" +
                              std::to_string(c.Col) + "," + std::to_string(c.Row));
    };
    View.SortCode = code;
    sort();
    grid.OnChange = nullptr;
    out.rowFiles = FileList.RowFiles;
    out.taken = FileList.SortTaken;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 4; ++c) row.push_back(grid.Cells[c][r]);
        out.cells.push_back(row);
    }
    out.sortSelection = SortSelection;
    out.gridSelection = grid.Selection();
    // The grid is local to this call, so the shared pointer is cleared before it goes.
    FilesUi.SGridFiles = nullptr;
    return out;
}

TEST_F(FileSorts, GivesTheRowsCellsAndSelectionOfTheSelectionPasses) {
    // The fixed seed gives the same entries on each run, so a failing round and code can be run
    // again.
    std::mt19937 random(20240307);
    const std::vector<std::string> names = {"a.wav",  "A.WAV",  "b.mp3", "B.mp3", "x_1.wav",
                                            "x1.wav", "xa.wav", "é.wav", "a",     ""};
    const std::vector<std::string> durations = {"00:00:00", "00:00:60", "00:01:00", "00:01:60",
                                                "10:00:00"};
    const std::vector<std::string> sizes = {"0", "1", "2", "999", "1000", "3145728"};
    // The extremes would expose a comparison made by subtracting, which overflows for INT32_MIN
    // and INT32_MAX.
    const std::vector<std::int32_t> ages = {
        0, 1, -1, INT32_MIN, INT32_MAX, PackDosDateTime(2044, 1, 1, 0, 0, 0)};
    auto pick = [&](const auto& pool) { return pool[random() % pool.size()]; };

    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        const int n = static_cast<int>(random() % 40);
        std::vector<Entry> entries;
        for (int i = 0; i < n; ++i) {
            // Names repeat so that several rows can match the current file.
            entries.push_back({pick(names), pick(durations), pick(sizes), pick(ages),
                               "d" + std::to_string(random() % 3)});
        }
        // One round in four looks for "none", which is not among the names. A picked name can also
        // be absent from this round's entries.
        std::string current = random() % 4 == 0 ? "none" : pick(names);
        for (int code = 1; code <= 8; ++code) {
            Outcome want = RunSort(entries, current, code, [code] { PassSort(code); });
            Outcome got = RunSort(entries, current, code, [] { SortFileList(); });
            ASSERT_EQ(got.rowFiles, want.rowFiles) << "round " << round << " code " << code;
            ASSERT_EQ(got.cells, want.cells) << "round " << round << " code " << code;
            ASSERT_EQ(got.taken, want.taken) << "round " << round << " code " << code;
            ASSERT_EQ(got.sortSelection, want.sortSelection) << "round " << round;
            ASSERT_EQ(got.gridSelection, want.gridSelection) << "round " << round;
            ASSERT_EQ(got.notices, want.notices) << "round " << round << " code " << code;
            ++compared;
        }
    }
    // Confirms that all 3200 comparisons ran.
    EXPECT_EQ(compared, 400 * 8);
}

}  // namespace
