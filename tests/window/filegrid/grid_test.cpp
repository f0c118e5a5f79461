// The file grid of the whole main window offscreen, on the audio library's virtual output, driven
// through its widget as the mouse and the keyboard drive it: the event order the handlers rely
// on, the header's sort toggle with its border rule, the selection rules while playing,
// recording, paused and on an empty folder, the double click, the popup menu's item states, the
// painted header, icons and row colours, and every cell text in full in the window's font.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QRawFont>
#include <QTextLayout>

#include "tests/window/playback/fixture.h"
#include "window/FileGrid.h"

namespace playback_test {
namespace {

// Column lefts and the row pitch of the grid: 220, 75, 75 and 150 pixels with a line after each,
// rows of 16 pixels with a line below.
constexpr int kColLeft[] = {0, 221, 297, 373};
constexpr int kColsEnd = 524;
constexpr int kRowPitch = 17;

int RowY(int row) {
    return row * kRowPitch + 8;
}

class FileGrid : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        AddDevice();
    }

    // Three WAV and MP3 files of different lengths, then the window as the program starts it.
    void CreateWithFiles() {
        WriteWav("b.wav", 44100, 2, 16, 44100);
        WriteWav("a.wav", 44100, 2, 16, 88200);
        WriteWav("c.Wav", 22050, 1, 16, 11025);
        Start();
    }
    void Start() {
        Create();
        form1->show();
        grid = form1->SGridFiles;
        ASSERT_TRUE(grid->Widget()->isVisible());
    }

    QPoint Global(int x, int y) const { return grid->Widget()->mapToGlobal(QPoint(x, y)); }
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int x, int y) {
        Mouse(grid, type, button, held, Qt::NoModifier, Global(x, y));
    }
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, button, button, x, y);
        Send(QEvent::MouseButtonRelease, button, Qt::NoButton, x, y);
    }
    // As the window system reports a double click: press, release, double click, release.
    void DoubleClick(int x, int y) {
        Click(x, y);
        Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, x, y);
        Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, x, y);
    }
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &e);
    }
    std::vector<std::string> Column0() const {
        std::vector<std::string> names;
        for (int r = 1; r <= FileList.FileCount; ++r) names.push_back(FileList.RowFiles[r]);
        return names;
    }
    QImage Grab() const { return grid->Widget()->grab().toImage(); }

    TStringGridControl* grid = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(FileGrid, TheWidgetReportsItsEventsInTheOrderTheHandlersRelyOn) {
    CreateWithFiles();
    auto* w = qobject_cast<VclStringGrid*>(grid->Widget());
    ASSERT_NE(w, nullptr);
    std::vector<std::string> events;
    QObject::connect(w, &VclStringGrid::OnSelectCell, w, [&](TObject*, int, int row, bool&) {
        events.push_back("select " + std::to_string(row));
    });
    QObject::connect(
        w, &VclControlWidget::OnMouseDown, w,
        [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); });
    QObject::connect(w, &VclControlWidget::OnClick, w,
                     [&](TObject*) { events.push_back("click"); });
    QObject::connect(w, &VclControlWidget::OnDblClick, w,
                     [&](TObject*) { events.push_back("double"); });
    QObject::connect(
        w, &VclControlWidget::OnMouseUp, w,
        [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); });
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a left click on row 2", [&] { Click(50, RowY(2)); }, {"select 2", "down", "click", "up"}},
        {"a double click on row 1",
         [&] { DoubleClick(50, RowY(1)); },
         {"select 1", "down", "click", "up", "double", "down", "up"}},
        {"the down arrow key", [&] { Key(Qt::Key_Down); }, {"select 2", "click"}},
        {"a right click on row 3", [&] { Click(50, RowY(3), Qt::RightButton); }, {"down", "up"}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.act();
        EXPECT_EQ(events, c.order) << c.what;
    }
}

TEST_F(FileGrid, ARightClickOpensThePopupWithTheStatesTheLastClickLeft) {
    CreateWithFiles();
    // At start every item is disabled and the convert item shown.
    for (TMenuItem* item : {form1->pmenuPlay, form1->pmenuStop, form1->pmenuRename,
                            form1->pmenuDelete, form1->pmenuWav2Mp3}) {
        EXPECT_FALSE(item->Enabled());
    }
    EXPECT_TRUE(form1->pmenuWav2Mp3->Visible());

    Click(50, RowY(1));  // a.wav
    auto* menu = form1->findChild<QMenu*>("PMenu");
    ASSERT_NE(menu, nullptr);
    Click(50, RowY(3), Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Selection.CurrentFile, "a.wav") << "a right press selects nothing";
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_TRUE(actions[i]->isEnabled()) << i;
    EXPECT_TRUE(actions[5]->isVisible());
    menu->hide();
}

TEST_F(FileGrid, PopupStatesFollowTheCurrentFileAndRecording) {
    CreateWithFiles();
    struct Case {
        const char* file;
        bool recording;
        bool enabled, convert;
    };
    const Case cases[] = {
        {"a.wav", false, true, true},  {"x.mp3", false, true, false},
        {"c.Wav", false, true, true},  {"dir.wav/take", false, true, false},
        {"a.wav", true, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        Selection.CurrentFile = c.file;
        Transport.Recording = c.recording;
        form1->SGridFilesClick(form1);
        for (TMenuItem* item :
             {form1->pmenuPlay, form1->pmenuStop, form1->pmenuRename, form1->pmenuDelete}) {
            EXPECT_EQ(item->Enabled(), c.enabled) << c.file << " " << item->Caption();
        }
        EXPECT_EQ(form1->pmenuWav2Mp3->Visible(), c.convert) << c.file;
        EXPECT_EQ(form1->pmenuWav2Mp3->Enabled(), c.convert) << c.file;
    }
    Transport.Recording = false;
}

TEST_F(FileGrid, HeaderReleasesToggleTheSortOfTheirColumn) {
    CreateWithFiles();
    ASSERT_EQ(View.SortCode, 1);
    EXPECT_EQ(Column0(), (Names{"a.wav", "b.wav", "c.Wav"}));
    struct Step {
        int x;
        std::int32_t code;
        Names rows;
    };
    const Step steps[] = {
        {100, 2, {"c.Wav", "b.wav", "a.wav"}},  // name, descending
        {100, 1, {"a.wav", "b.wav", "c.Wav"}},
        {330, 5, {"c.Wav", "b.wav", "a.wav"}},  // size ascending: 22, 172 and 345 KB
        {330, 6, {"a.wav", "b.wav", "c.Wav"}},
        {250, 3, {"c.Wav", "b.wav", "a.wav"}},  // duration ascending: 0, 1 and 2 s
        {100, 1, {"a.wav", "b.wav", "c.Wav"}},
    };
    for (const Step& s : steps) {
        Click(s.x, RowY(0));
        EXPECT_EQ(View.SortCode, s.code) << s.x;
        EXPECT_EQ(Column0(), s.rows) << s.x;
        EXPECT_EQ(Grid.ClickedRow, 0);
    }
    // A double click toggles twice: once per release.
    DoubleClick(100, RowY(0));
    EXPECT_EQ(View.SortCode, 1);
}

TEST_F(FileGrid, AReleaseNearAColumnBorderOrOutsideTheCellsChangesNoSort) {
    CreateWithFiles();
    struct Case {
        int x, y;
        std::int32_t clickedRow;
    };
    const Case cases[] = {
        {kColLeft[1] - 4, RowY(0), 0},  // 5 to the right lies in the duration column
        {kColLeft[1] + 3, RowY(0), 0},  // 5 to the left lies in the name column
        {kColLeft[3] + 4, RowY(0), 0}, {3, RowY(0), 0},     // 5 to the left is outside the grid
        {kColsEnd - 3, RowY(0), -1},                        // 5 to the right is outside every cell
        {kColsEnd + 10, RowY(0), -1},  {100, RowY(5), -1},  // below the last row
    };
    for (const Case& c : cases) {
        Click(c.x, c.y);
        EXPECT_EQ(View.SortCode, 1) << c.x << "," << c.y;
        EXPECT_EQ(Grid.ClickedRow, c.clickedRow) << c.x << "," << c.y;
    }
    // Inside, with both points in the column, the sort changes.
    Click(kColLeft[1] + 6, RowY(0));
    EXPECT_EQ(View.SortCode, 3);
}

TEST_F(FileGrid, TheLastFivePixelsOfTheDateColumnLeaveNoRowYetADoubleClickPlays) {
    CreateWithFiles();
    Click(kColsEnd - 3, RowY(2));
    EXPECT_EQ(Grid.ClickedRow, -1);
    EXPECT_EQ(Selection.SelectedFile, "b.wav");
    EXPECT_FALSE(Transport.Playing);
    DoubleClick(kColsEnd - 3, RowY(2));
    EXPECT_EQ(Grid.ClickedRow, -1);
    EXPECT_TRUE(Transport.Playing);
    EXPECT_EQ(Selection.CurrentFile, "b.wav");
}

TEST_F(FileGrid, SelectionMakesTheRowsFileCurrentOnlyWhenNothingRecordsOrPauses) {
    CreateWithFiles();
    // Idle: the row's file becomes current without playing.
    Click(50, RowY(2));
    EXPECT_EQ(Selection.CurrentFile, "b.wav");
    EXPECT_EQ(Selection.SelectedFile, "b.wav");
    EXPECT_FALSE(Transport.Playing);

    // The current file's row again: its playback goes on.
    DoubleClick(50, RowY(2));
    ASSERT_TRUE(Transport.Playing);
    const HSTREAM playing = Playback.PlayStream;
    Click(50, RowY(2));
    EXPECT_TRUE(Transport.Playing);
    EXPECT_EQ(Playback.PlayStream, playing);

    // Another row while playing: the playback ends, the row's file is current, not playing.
    Click(50, RowY(1));
    EXPECT_FALSE(Transport.Playing);
    EXPECT_EQ(Selection.CurrentFile, "a.wav");
    DoubleClick(50, RowY(1));
    EXPECT_TRUE(Transport.Playing);

    // Paused (the playback) and recording: the highlight moves, the files stay.
    TogglePause();
    ASSERT_TRUE(Transport.Paused);
    Click(50, RowY(3));
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(Selection.CurrentFile, "a.wav");
    EXPECT_EQ(Selection.SelectedFile, "a.wav");
    DoubleClick(50, RowY(3));
    EXPECT_TRUE(Transport.Paused) << "a double click while paused plays nothing";
    TogglePause();
    StopAll();

    Transport.Recording = true;
    Click(50, RowY(3));
    DoubleClick(50, RowY(3));
    EXPECT_EQ(Selection.CurrentFile, "a.wav");
    EXPECT_FALSE(Transport.Playing);
    Transport.Recording = false;
}

TEST_F(FileGrid, AnEmptyFolderSelectsAndPlaysNothing) {
    Start();
    ASSERT_EQ(FileList.FileCount, 0);
    ASSERT_EQ(grid->RowCount(), 2);
    DoubleClick(50, RowY(1));
    EXPECT_EQ(Selection.CurrentFile, "");
    EXPECT_EQ(Selection.SelectedFile, "");
    EXPECT_FALSE(Transport.Playing);
}

TEST_F(FileGrid, PopupPlayAndStopActUnlessRecordingAndStopEndsAPausedPlayback) {
    CreateWithFiles();
    Click(50, RowY(1));
    form1->pmenuPlay->Click();
    ASSERT_TRUE(Transport.Playing);
    TogglePause();
    ASSERT_TRUE(Transport.Paused);
    form1->pmenuStop->Click();
    EXPECT_FALSE(Transport.Paused);
    EXPECT_FALSE(Transport.Playing);
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec1));

    Transport.Recording = true;
    form1->SGridFilesClick(form1);  // the items stay enabled for the test: the handlers refuse
    form1->pmenuPlayClick();
    EXPECT_FALSE(Transport.Playing);
    Transport.Paused = true;
    form1->pmenuStopClick();
    EXPECT_TRUE(Transport.Paused);
    Transport.Paused = false;
    Transport.Recording = false;
}

// The popup's Play during a paused playback plays the file again from its start, unpaused: the
// pause of the stream it replaced is over. Left set, it outlived the new playback's end, and the
// next recording ran paused from its first buffer, captured nothing and was swept at its stop.
TEST_F(FileGrid, PopupPlayDuringAPauseStartsAnUnpausedPlaybackAndTheNextRecordingRecords) {
    CreateWithFiles();
    Click(50, RowY(1));
    form1->pmenuPlay->Click();
    RecTicks(3);
    DispatchHotKey(kHotKeyPause);
    ASSERT_TRUE(Transport.Paused);
    const HSTREAM paused = Playback.PlayStream;

    form1->pmenuPlay->Click();
    EXPECT_TRUE(Transport.Playing);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_NE(Playback.PlayStream, paused);
    UpdateStatus();
    EXPECT_EQ(form1->LabStatus->Caption(), "Playing");

    RecTicks(25);  // a.wav's two seconds play to their end
    UpdateStatus();
    ASSERT_FALSE(Transport.Playing);
    EXPECT_FALSE(Transport.Paused);
    EXPECT_EQ(form1->LabStatus->Caption(), "Monitoring");

    // In WAV, 44100 Hz, 16 bits, stereo: the file's size tells the seconds recorded.
    Settings.Wav = true;
    Settings.MP3 = false;
    DispatchHotKey(kHotKeyRecord);
    ASSERT_TRUE(Transport.Recording);
    const std::string take = Selection.CurrentFile;
    RecTicks(20);
    DispatchHotKey(kHotKeyStop);
    ASSERT_TRUE(std::filesystem::exists(take)) << "the recording was swept";
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(take) - 44) / 176400, 2.0, 0.15);
}

// The opaque pixels of a picture drawn at (x, y) of the grab, down to the row before bottom (the
// cell's edge, where the painting is cut).
void ExpectPictureAt(const QImage& grab, int x, int y, const QImage& picture, const char* what,
                     int bottom = 1 << 20) {
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int py = 0; py < p.height() && y + py < bottom; ++py) {
        for (int px = 0; px < p.width(); ++px) {
            const QRgb c = p.pixel(px, py);
            if (qAlpha(c) != 255) continue;
            ++opaque;
            EXPECT_EQ(grab.pixel(x + px, y + py) & 0xFFFFFF, c & 0xFFFFFF)
                << what << " at " << px << "," << py;
        }
    }
    EXPECT_GT(opaque, 10) << what;
}

TEST_F(FileGrid, PaintsTheHeaderWithArrowCaptionsAndFixedColourAndIconsOverTheBlanks) {
    CreateWithFiles();
    Click(50, RowY(1));  // a.wav, row 1, selected
    const QImage g = Grab();
    const QRgb fixed = qRgb(183, 198, 214);
    // The header rectangle of each column, from L+1 to R-2 and T to B-2, in the fixed colour.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g.pixel(kColLeft[c] + 1, 0) & 0xFFFFFF, fixed & 0xFFFFFF) << c;
        EXPECT_EQ(g.pixel(kColLeft[c] + 17, 14) & 0xFFFFFF, fixed & 0xFFFFFF) << c;
    }
    // The arrow of SortCode 1 on the name column at (L+2, T+2); none on the others.
    ExpectPictureAt(g, 2, 2, form2->ImageUp->Picture()->Bitmap().Image(), "the up arrow");
    for (int c = 1; c < 4; ++c) {
        for (int y = 2; y < 14; ++y) {
            for (int x = kColLeft[c] + 2; x < kColLeft[c] + 14; ++x) {
                ASSERT_EQ(g.pixel(x, y) & 0xFFFFFF, fixed & 0xFFFFFF) << c << ": " << x << "," << y;
            }
        }
    }
    // Each caption begins at L+20: dark pixels from there, none between the arrow and it.
    for (int c = 0; c < 4; ++c) {
        int dark = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = kColLeft[c] + 14; x < kColLeft[c] + 20; ++x) {
                EXPECT_EQ(g.pixel(x, y) & 0xFFFFFF, fixed & 0xFFFFFF) << c << ": " << x << "," << y;
            }
            for (int x = kColLeft[c] + 20; x < kColLeft[c] + 60; ++x) {
                if (qGray(g.pixel(x, y)) < 80) ++dark;
            }
        }
        EXPECT_GT(dark, 10) << "caption " << c;
    }
    // The type icon at (L+1, T+1) of each file row, over the leading blanks.
    for (int r = 1; r <= 3; ++r) {
        ExpectPictureAt(g, 1, r * kRowPitch + 1, Window.IconWav->Image(), "the WAV icon",
                        r * kRowPitch + 16);
    }
    // Row colours: the selected row and the others, away from the texts.
    EXPECT_EQ(g.pixel(200, RowY(1)) & 0xFFFFFF, qRgb(217, 233, 249) & 0xFFFFFF);
    EXPECT_EQ(g.pixel(200, RowY(2)) & 0xFFFFFF, qRgb(208, 223, 239) & 0xFFFFFF);

    // A descending sort shows the down arrow at once, on the size column.
    Click(330, RowY(0));
    Click(330, RowY(0));
    ASSERT_EQ(View.SortCode, 6);
    ExpectPictureAt(Grab(), kColLeft[2] + 2, 2, form2->ImageDown->Picture()->Bitmap().Image(),
                    "the down arrow");
}

TEST_F(FileGrid, EveryCellTextShowsInFullInTheWindowsFontAndCaptionsStayInASongFace) {
    Start();
    const std::string cells[] = {
        "      " + FormatDuration(3930),       // 01:05:30
        "      " + FormatFileSize("1234567"),  // 1,234,567
        "      " + FileDateText(2026, 12, 31, 23, 34, 12),
    };
    const TCanvas& canvas = grid->Canvas();
    EXPECT_EQ(canvas.Font.Height(), -12);
    for (int c = 1; c <= 3; ++c) {
        // The date text ends in blanks that may run over.
        std::string text = cells[c - 1];
        while (!text.empty() && text.back() == ' ') text.pop_back();
        EXPECT_LE(canvas.TextWidth(text), grid->ColWidth(c)) << "[" << text << "]";
    }
    EXPECT_LE(canvas.TextWidth("        " + std::string(24, 'r') + ".wav"), grid->ColWidth(0));

    // The status strip: "16 bit" ends before "stereo" begins.
    Settings.Wav = true;
    Settings.MP3 = false;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    ShowFormatLabels();
    TCanvas& form = form1->Canvas();
    form.Font.Assign(form1->LabBits->Font());
    EXPECT_LT(form1->LabBits->Left() + form.TextWidth("16 bit"), form1->LabStereo->Left());

    // The Chinese captions come from the Song face, the Latin letters from a narrower one.
    const QFont font = ToQFont(grid->Font());
    QTextLayout layout(QString::fromUtf8("文件名 record"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::map<std::string, int> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        faces[run.rawFont().familyName().toStdString()] += run.glyphIndexes().size();
    }
    EXPECT_EQ(faces["AR PL UMing CN"], 3);
    EXPECT_EQ(faces["Liberation Sans"], 7);
}

TEST_F(FileGrid,
       ASortCodeNoSortKnowsIsReadAsTheFirstAndTheListScrollsToTheCurrentRowAndWithTheThumb) {
    for (int n = 0; n < 40; ++n) WriteWav("f" + std::to_string(100 + n) + ".wav", 8000, 1, 8, 800);
    LoadSettings();
    View.SortCode = 9;
    SaveSettings();
    ResetSharedState();
    Start();
    EXPECT_EQ(View.SortCode, 1);
    ASSERT_EQ(FileList.FileCount, 40);
    EXPECT_EQ(grid->Cell(0, 1), "        f100.wav");

    Selection.CurrentFile = "f135.wav";
    ScanFolder();
    SortFileList();
    ASSERT_EQ(grid->Row(), 36);
    EXPECT_LE(grid->TopRow(), 36);
    EXPECT_GT(grid->TopRow() + grid->VisibleRowCount(), 36);

    // The list follows the scroll bar's thumb while it is dragged.
    QScrollBar* bar = qobject_cast<VclStringGrid*>(grid->Widget())->ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setSliderDown(true);
    bar->setSliderPosition(4);
    EXPECT_EQ(grid->TopRow(), 5);
    bar->setSliderPosition(9);
    EXPECT_EQ(grid->TopRow(), 10);
    bar->setSliderDown(false);
}

}  // namespace
}  // namespace playback_test
