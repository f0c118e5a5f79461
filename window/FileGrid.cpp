/*
 * Paints the file grid cell by cell and turns its mouse events into the file in hand, the sort
 * order and playback. SGridFilesDrawCell paints a row's text, leaves the cell's position in
 * Grid.GridCol and Grid.GridRow, and calls DrawFileGridCell, which adds the icon or the header
 * from those fields. The mouse handler writes the same fields, so a repaint overwrites what it
 * left there. Choosing a row stops what runs and sets CurrentFile, on which playback and the popup
 * menu's item states depend.
 */
#include "window/FileGrid.h"

#include <cstdint>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "window/Images.h"
#include "window/Playback.h"
#include "window/Transport.h"
#include "window/main.h"

const char* const kFileGridCaptions[4] = {"文件名", "持续时间", "大小,KB  ", "日期       时间"};

std::string ExtensionOf(const std::string& path) {
    const std::string name = FileTitleOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

std::string UpperExtension(const std::string& path) {
    std::string ext = ExtensionOf(path);
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

namespace {

// Works on the text shown in column 0; its leading blanks do not matter, as only the part from the
// last dot on is compared. Other types give nullptr and get no icon.
const TBitmap* IconOf(const std::string& cellText) {
    const std::string ext = UpperExtension(cellText);
    if (ext == ".MP3") return Window.IconMP3;
    if (ext == ".WAV") return Window.IconWav;
    if (ext == ".WMA") return Window.IconWMA;
    return nullptr;
}

void DrawSortArrow(TCanvas& canvas, std::int32_t x, std::int32_t y, const TImage* arrow) {
    if (arrow != nullptr) canvas.Draw(x, y, arrow->Picture()->Bitmap());
}

}  // namespace

void DrawFileGridCell() {
    TStringGridControl* grid = Form1 != nullptr ? Form1->SGridFiles : nullptr;
    if (grid == nullptr) return;
    TCanvas& canvas = grid->Canvas();
    // The form layer draws only inside a paint: the grid paints itself now, header included.
    if (canvas.Painter() == nullptr) {
        grid->Repaint();
        return;
    }
    const TRect cell = grid->CellRect(Grid.GridCol, Grid.GridRow);
    if (Grid.GridRow > 0 && Grid.GridCol == 0) {
        // Drawn after the text, over its leading blanks.
        if (const TBitmap* icon = IconOf(grid->Cell(0, Grid.GridRow))) {
            canvas.Draw(cell.Left + 1, cell.Top + 1, *icon);
        }
    }
    if (Grid.GridRow != 0) return;

    // A paint of one header cell redraws all four columns. SortCode holds column and direction in
    // one number: column 2 shows ImageUp for 5 and ImageDown for 6.
    for (std::int32_t c = 0; c < 4; ++c) {
        const TRect r = grid->CellRect(c, 0);
        canvas.Pen.Color = grid->FixedColor();
        canvas.Brush.Color = grid->FixedColor();
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Rectangle(r.Left + 1, r.Top, r.Right - 1, r.Bottom - 1);
        canvas.Font.SetColor(clBlack);
        if (Form2 != nullptr && View.SortCode == 2 * c + 1) {
            DrawSortArrow(canvas, r.Left + 2, r.Top + 2, Form2->ImageUp);
        }
        if (Form2 != nullptr && View.SortCode == 2 * c + 2) {
            DrawSortArrow(canvas, r.Left + 2, r.Top + 2, Form2->ImageDown);
        }
        canvas.TextOut(r.Left + 20, r.Top, kFileGridCaptions[c]);
    }
}

void TForm1::SGridFilesDrawCell(TObject*, int ACol, int ARow, TRect Rect, unsigned State) {
    TCanvas& canvas = SGridFiles->Canvas();
    if ((State & gdSelected) != 0) {
        canvas.Brush.Color = kGridSelectedColor;
        canvas.Font.SetColor(kGridSelectedTextColor);
    } else {
        canvas.Brush.Color = kGridRowColor;
    }
    if (ARow > 0) {
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(Rect);
        canvas.TextOut(Rect.Left, Rect.Top, SGridFiles->Cell(ACol, ARow));
    }
    // Text first, icon second: FillRect would wipe out an icon drawn before it.
    Grid.GridCol = ACol;
    Grid.GridRow = ARow;
    DrawFileGridCell();
}

void TForm1::SGridFilesSelectCell(TObject*, int, int ARow, bool&) {
    const FileListState& list = FileList;
    if (list.FileCount == 0 || Transport.Recording || Transport.Paused || ARow == 0) return;
    if (ARow < 0 || static_cast<std::size_t>(ARow) >= list.RowFiles.size()) return;
    // A copy, so it holds whatever StopAll does to the list. The file already in hand returns
    // before StopAll, so choosing its row again does not cut off its playback.
    const std::string file = list.RowFiles[ARow];
    if (file.empty() || file == Selection.CurrentFile) return;
    StopAll();
    Selection.SelectedFile = file;
    Selection.CurrentFile = file;
}

void TForm1::SGridFilesMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    std::int32_t left = -1, right = -1;
    SGridFiles->MouseToCell(X, Y, Grid.GridCol, Grid.GridRow);
    // Probes five pixels to each side: near a column border the two land in different columns, and
    // the release does not sort.
    SGridFiles->MouseToCell(X - 5, Y, left, Grid.GridRow);
    SGridFiles->MouseToCell(X + 5, Y, right, Grid.GridRow);
    // Kept apart for SGridFilesDblClick, because painting overwrites GridRow.
    Grid.ClickedRow = Grid.GridRow;
    if (Grid.GridCol != left || left != right || Grid.GridRow != 0) return;
    const std::int32_t c = Grid.GridCol;
    // The first click on a column gives its odd code, the next its even one: for column 1, 3, then
    // 4, then 3 again.
    View.SortCode = View.SortCode == 2 * c + 1 ? 2 * c + 2 : 2 * c + 1;
    DrawFileGridCell();
    SortFileList();
}

void TForm1::SGridFilesDblClick(TObject*) {
    if (Transport.Paused || Transport.Recording || FileList.FileCount == 0) return;
    if (Grid.ClickedRow == 0) return;
    Selection.CurrentFile = Selection.SelectedFile;
    PlayCurrentFile();
}

// Disables the items first, so the early return while recording or without a file leaves none of
// them usable.
void TForm1::SGridFilesClick(TObject*) {
    for (TMenuItem* item : {pmenuPlay, pmenuStop, pmenuRename, pmenuDelete, pmenuWav2Mp3}) {
        item->SetEnabled(false);
    }
    pmenuWav2Mp3->SetVisible(false);
    if (Transport.Recording || Selection.CurrentFile.empty()) return;
    for (TMenuItem* item : {pmenuPlay, pmenuStop, pmenuRename, pmenuDelete}) {
        item->SetEnabled(true);
    }
    if (UpperExtension(Selection.CurrentFile) == ".WAV") {
        pmenuWav2Mp3->SetVisible(true);
        pmenuWav2Mp3->SetEnabled(true);
    }
}

void TForm1::pmenuPlayClick(TObject*) {
    if (!Transport.Recording) PlayCurrentFile();
}

// StopAll without its recording branch.
void TForm1::pmenuStopClick(TObject*) {
    if (Transport.Recording) return;
    // Cleared before the Playing test, so a leftover pause goes even when nothing plays.
    Transport.Paused = false;
    if (!Transport.Playing) return;
    BASS_ChannelStop(Playback.PlayStream);
    BASS_StreamFree(Playback.PlayStream);
    Transport.Playing = false;
    // With Playing false the volume thumb sets the recording level again, so it gets back its
    // recording picture.
    if (Form2 != nullptr) ImageVol->Picture()->Assign(Form2->ImageHRec1->Picture());
}
