// The six forms against their component tables: each form made as the program makes it, in the
// program's order, and every component of its table held against what was built (name, class,
// container, place, caption or items, tab order), with the form's own properties.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenuBar>
#include <QTabWidget>
#include <algorithm>

#include "tests/window/forms/form_table.h"
#include "tests/window/playback/fixture.h"
#include "window/About.h"
#include "window/Images.h"
#include "window/RecSettings.h"
#include "window/ShowImg.h"
#include "window/convert.h"
#include "window/main.h"

namespace playback_test {
namespace {

using formtable::ExpectComponents;
using formtable::ExpectForm;
using formtable::ExpectMenus;
using formtable::FormRow;
using formtable::kAny;
using formtable::MenuRow;
using formtable::Row;

// Shared by the three bit-rate boxes of the recording dialog (CBoxMP3BitRate, CBoxMinBRate,
// CBoxMaxBRate). The order counts, because ExpectRow compares whole lists.
const std::vector<std::string> kBitRates = {"32",  "40",  "48",  "56",  "64",  "80",  "96",
                                            "112", "128", "160", "192", "224", "256", "320"};

// The colours of the tables, as Windows colour values (blue in the high byte).
constexpr TColor kWindowColor = 15720400;  // the main window and its grid
// The background of the grid's fixed header row, held against FixedColor.
constexpr TColor kGridHeaderColor = 14075575;
// 164 × 65536 = 10747904, so blue is 164 and green and red are 0.
constexpr TColor kDarkBlue = 10747904;
constexpr TColor kChartColor = 16765120;
// A lighter blue than kChartColor: blue 255, green 230 and red 204, against 255, 208 and 192. The
// charts' gradients run to it from clSilver.
constexpr TColor kChartGradientEnd = 16770764;

// Builds all six forms for a test and takes them down again. A test calls CreateForms itself
// rather than finding the forms ready, because MainWindow must first write the settings that the
// forms read while they are made. The dialogs are held here and deleted by TearDown; form1 and
// form2 are not among the pointers it deletes.
class FormTables : public WindowFixture {
  protected:
    // The device is added before any test body runs, so it is there when CreateForms makes the
    // main window.
    void SetUp() override {
        WindowFixture::SetUp();
        AddDevice();
    }
    // Runs the base class's part last. The conversion dialog is a child of form1, and Qt deletes
    // children with their parent, so deleting it after form1 would delete it twice. A test that
    // stops before CreateForms leaves these pointers null, and deleting null does nothing.
    void TearDown() override {
        delete showImage;
        delete convert;
        delete recSettings;
        delete about;
        WindowFixture::TearDown();
    }
    // The six forms in the program's order; the timers are read before they are stopped.
    void CreateForms() {
        // Must come first of all, since TFormConvert is given form1 below.
        form1 = new TForm1();
        // Read before the two calls that switch the timers off, which would hide the state the
        // form was loaded with; MainWindow checks the pair at its end.
        timersAtLoad = {form1->TimerRec->Enabled(), form1->TimerStatus->Enabled()};
        // With the timers off, no tick can change a label or picture between the creation of the
        // forms and the checks.
        form1->TimerRec->SetEnabled(false);
        form1->TimerStatus->SetEnabled(false);
        about = new TFormAbout();
        recSettings = new TFormRecSettings();
        form2 = new TForm2();
        // Being a child of form1 puts this dialog's widgets into form1's object tree, which is why
        // the checker's Find compares windows as well as names.
        convert = new TFormConvert(form1);
        showImage = new TFormShowImage();
    }

    // Null until CreateForms runs, so that TearDown can delete them in any case.
    TFormAbout* about = nullptr;
    TFormRecSettings* recSettings = nullptr;
    TFormConvert* convert = nullptr;
    TFormShowImage* showImage = nullptr;
    // TimerRec first, TimerStatus second.
    std::pair<bool, bool> timersAtLoad;
};

// The main window against its table, then what the table has no columns for: pictures, pointers,
// fonts, charts, grid, timers and image lists, and last the menus. The checks depend on the WAV
// setting, so the settings are written before the forms are made.
TEST_F(FormTables, MainWindow) {
    // WAV settings: the status display then leaves the format labels where the form puts them.
    LoadSettings();
    // Two fields are changed on top of the loaded settings, so the file is written with the others
    // as they were loaded.
    Settings.Wav = true;
    Settings.MP3 = false;
    SaveSettings();
    // The forms have to take the setting from the file that was just saved, not from what is left
    // in memory; the ASSERT after the creation confirms it.
    ResetSharedState();
    CreateForms();
    // Stops the test here, because with another format the label places below would fail one after
    // another and hide the real cause.
    ASSERT_TRUE(Settings.Wav) << "the test's settings file was not read";
    TForm1* f = form1;

    // The height is not given and so not checked. The negative font height follows the Windows
    // convention: 12 pixels of character height, without the internal leading.
    FormRow window{.caption = "Zembrel", .width = 554, .fontName = "宋体", .fontHeight = -12};
    ExpectForm(f, *f, window);
    // With a minimum of 554 and a maximum of 556 the window can be widened by two pixels at most.
    EXPECT_EQ(f->Constraints().MinWidth(), 554);
    EXPECT_EQ(f->Constraints().MaxWidth(), 556);
    EXPECT_EQ(f->Color(), kWindowColor);
    // The flags are tested here because FormRow's fixedDialogBorder would require a window without
    // a minimise box, and this one has it.
    const Qt::WindowFlags flags = f->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // An ASSERT, since the next line goes through the pointer.
    ASSERT_NE(f->menuWidget(), nullptr);
    EXPECT_EQ(f->menuWidget()->objectName(), "MainMenu1");

    // The format labels' captions, the status word and the folder line are the status display's
    // (written from the settings at start-up), so the table gives none here.
    const char* kFormat = "录制设置";
    // The hint that the folder picture and the folder line have in common; kFormat is shared in
    // the same way by the two format pictures and four format labels.
    const char* kFolder = "输出文件夹";
    // Labels give left and top alone, so their size is left open. The -1 before a hint means that
    // no tab place is given; it stands there because the hint comes after it in Row. ImageWav and
    // ImageMP3 share the corner 20, 9, and LabStatus0 and LabTime0 lie one pixel right of and
    // below LabStatus and LabTime.
    ExpectComponents(
        f,
        {
            // Status bar; the strip is aligned to the top, as wide as the client area.
            {"ImageStatus", "TImage", "form", {0, 0, 546, 33}},
            {"ImageWav", "TImage", "form", {20, 9, 21, 19}, nullptr, {}, -1, kFormat},
            {"ImageMP3", "TImage", "form", {20, 9, 22, 21}, nullptr, {}, -1, kFormat},
            {"LabWavMP3", "TLabel", "form", {59, 12}, nullptr, {}, -1, kFormat},
            {"LabRate", "TLabel", "form", {101, 12}, nullptr, {}, -1, kFormat},
            {"LabBits", "TLabel", "form", {155, 12}, nullptr, {}, -1, kFormat},
            {"LabStereo", "TLabel", "form", {190, 12}, nullptr, {}, -1, kFormat},
            {"LabStatus", "TLabel", "form", {319, 10}, nullptr, {}, -1, "定义库信息:"},
            {"LabStatus0", "TLabel", "form", {320, 11}},
            {"LabTime", "TLabel", "form", {413, 7}, "00:00:00", {}, -1, "录制时间"},
            {"LabTime0", "TLabel", "form", {414, 8}, "00:00:00"},
            // Chart frames.
            {"ImageScreen1", "TImage", "form", {2, 34, 273, 161}},
            {"ImageScreen2", "TImage", "form", {276, 34, 273, 161}},
            // Control panel.
            {"ImageControlRecord", "TImage", "form", {0, 195, kAny, 43}},
            {"ImageControl", "TImage", "form", {8, 203, 33, 28}, nullptr, {}, -1, "录音控制"},
            {"ImageRecord", "TImage", "form", {44, 203, 33, 28}, nullptr, {}, -1, "录制 (F5)"},
            {"ImageRestart",
             "TImage",
             "form",
             {80, 203, 33, 28},
             nullptr,
             {},
             -1,
             "重新开始当前录音"},
            {"ImagePause", "TImage", "form", {116, 203, 33, 28}, nullptr, {}, -1, "暂停/继续 (F7)"},
            {"ImageStop", "TImage", "form", {153, 203, 33, 29}, nullptr, {}, -1, "停止 (F9)"},
            {"ImagePlay", "TImage", "form", {190, 204, 33, 28}, nullptr, {}, -1, "播放"},
            {"ImageVol",
             "TImage",
             "form",
             {226, 208, 9, 18},
             nullptr,
             {},
             -1,
             "正在录制/ 回放音量"},
            {"ImagePos", "TImage", "form", {488, 208, 9, 18}, nullptr, {}, -1, "回放位置"},
            {"ImageFiles", "TImage", "form", {505, 203, 33, 28}, nullptr, {}, -1, "文件列表"},
            {"ImageFolder", "TImage", "form", {2, 238, 19, 17}, nullptr, {}, -1, kFolder},
            {"LabFolder", "TLabel", "form", {26, 240}, nullptr, {}, -1, kFolder},
            {"LabFile", "TLabel", "form", {260, 240}},
            // File list; its height is the layout's.
            {"SGridFiles", "TStringGridControl", "form", {0, 254, 547}},
        });
    // The table has kAny for this width; what is required is that the panel reaches past the
    // client area's right edge.
    EXPECT_GT(f->ImageControlRecord->Width(), f->ClientWidth()) << "wider than the window";

    // At load: pictures, transparency, pointers and fonts.
    for (TImage* image : {f->ImageWav, f->ImageMP3}) {
        // The picture's own size, which differs from the component's: 16 by 16 in components of 21
        // by 19 and 22 by 21.
        EXPECT_EQ(image->Picture()->Width(), 16) << image->Name();
        EXPECT_EQ(image->Picture()->Height(), 16) << image->Name();
    }
    // The picture is 36 high and its component 33, so a check of the component's size would say
    // nothing about the picture.
    EXPECT_EQ(f->ImageStatus->Picture()->Width(), 546);
    EXPECT_EQ(f->ImageStatus->Picture()->Height(), 36);
    EXPECT_EQ(f->ImageControlRecord->Picture()->Width(), 546);
    EXPECT_EQ(f->ImageControlRecord->Picture()->Height(), 42);
    for (TImage* frame : {f->ImageScreen1, f->ImageScreen2}) {
        // Two pixels wider and one higher than the 273 by 161 components that hold them.
        EXPECT_EQ(frame->Picture()->Width(), 275) << frame->Name();
        EXPECT_EQ(frame->Picture()->Height(), 162) << frame->Name();
    }
    for (TImage* image : {f->ImageWav, f->ImageMP3, f->ImageControlRecord, f->ImageFolder}) {
        EXPECT_TRUE(image->Transparent()) << image->Name();
    }
    // The list type is written out because the elements are TImage and TLabel pointers, from which
    // the compiler cannot deduce one common type.
    for (TControl* c :
         std::initializer_list<TControl*>{f->ImageWav, f->ImageMP3, f->LabWavMP3, f->LabRate,
                                          f->LabBits, f->LabStereo, f->ImageFolder, f->LabFolder}) {
        EXPECT_EQ(c->Cursor(), crHandPoint) << c->Name();
    }
    for (TLabel* label :
         {f->LabWavMP3, f->LabRate, f->LabBits, f->LabStereo, f->LabFolder, f->LabFile}) {
        EXPECT_TRUE(label->Transparent()) << label->Name();
    }
    // The two labels of each pair must have the same height and weight and differ in colour, since
    // one is drawn a pixel away from the other.
    const struct {
        TLabel* label;
        int height;
        bool bold;
        TColor color;
    } fonts[] = {{f->LabStatus, -16, true, clSilver},
                 {f->LabStatus0, -16, true, clGray},
                 {f->LabTime, -22, false, clNavy},
                 {f->LabTime0, -22, false, clSilver}};
    for (const auto& font : fonts) {
        EXPECT_EQ(font.label->Font().Height(), font.height) << font.label->Name();
        // The mask picks out the bold bit, so any other style set on the font does not matter
        // here.
        EXPECT_EQ((font.label->Font().Style() & fsBold) != 0, font.bold) << font.label->Name();
        EXPECT_EQ(font.label->Font().Color(), font.color) << font.label->Name();
    }
    // The skin buttons and thumbs start with the normal pictures of the picture form.
    const struct {
        // ImageControl is paired with ImageXP1, not with ImageControl1; SkinPictures checks that
        // those two hold the same picture.
        TImage* button;
        TImage* normal;
    } pictures[] = {{f->ImageControl, form2->ImageXP1},      {f->ImageRecord, form2->ImageRecord1},
                    {f->ImageRestart, form2->ImageRestart1}, {f->ImagePause, form2->ImagePause1},
                    {f->ImageStop, form2->ImageStop1},       {f->ImagePlay, form2->ImagePlay1},
                    {f->ImagePos, form2->ImageHPlay1},       {f->ImageVol, form2->ImageHRec1}};
    for (const auto& p : pictures) {
        // Compared inside EXPECT_TRUE, so a failure gives the names of the two components and not
        // the contents of the images.
        EXPECT_TRUE(p.button->Picture()->Bitmap().Image() == p.normal->Picture()->Bitmap().Image())
            << p.button->Name() << " does not start with " << p.normal->Name();
    }

    // The charts, made in code on the window's surface.
    const struct {
        // The charts are checked here and not by rows above. Their places fit the frames:
        // ChartWave runs from 14 to 14 + 251 = 265 across and from 44 to 44 + 141 = 185 down,
        // within ImageScreen1, which runs from 2 to 275 and from 34 to 195.
        TChart* chart;
        const char* name;
        int left, top, width, height;
        // Written in sorted order, because the names read from the chart are sorted before they
        // are compared.
        std::vector<std::string> series;
        TGradientDirection gradient;
        bool bottomAxisAutomatic;
    } charts[] = {
        {f->ChartWave, "ChartWave", 14, 44, 251, 141, {"Series3", "Series4"}, gdBottomTop, true},
        {f->ChartStream,
         "ChartStream",
         285,
         44,
         249,
         140,
         {"Series1", "Series2", "Series5", "Series6", "Series7"},
         gdTopBottom,
         false}};
    for (const auto& c : charts) {
        // Ends the whole test when a chart is missing, as each line after it uses the pointer.
        ASSERT_NE(c.chart, nullptr) << c.name;
        EXPECT_EQ(c.chart->Name(), c.name);
        EXPECT_EQ(c.chart->Left(), c.left) << c.name;
        EXPECT_EQ(c.chart->Top(), c.top) << c.name;
        EXPECT_EQ(c.chart->Width(), c.width) << c.name;
        EXPECT_EQ(c.chart->Height(), c.height) << c.name;
        ASSERT_NE(c.chart->Widget(), nullptr) << c.name;
        // The chart has to lie on the central widget for its left and top to count from the client
        // area below the menu bar, as the rows' places do.
        EXPECT_EQ(c.chart->Widget()->parentWidget(), f->centralWidget()) << c.name;
        std::vector<std::string> series;
        for (int i = 0; i < c.chart->SeriesCount(); ++i) {
            series.push_back(c.chart->Series(i)->Name());
        }
        // Makes the check independent of the order in which the series were added: which names
        // there are counts, not their sequence.
        std::sort(series.begin(), series.end());
        EXPECT_EQ(series, c.series) << c.name;
        EXPECT_EQ(c.chart->Color(), kChartColor) << c.name;
        EXPECT_EQ(c.chart->BackColor(), clSilver) << c.name;
        EXPECT_TRUE(c.chart->Gradient().Visible()) << c.name;
        EXPECT_EQ(c.chart->Gradient().StartColor(), clSilver) << c.name;
        EXPECT_EQ(c.chart->Gradient().EndColor(), kChartGradientEnd) << c.name;
        EXPECT_EQ(c.chart->Gradient().Direction(), c.gradient) << c.name;
        // The left axis has a fixed range on both charts; the bottom axis scales itself on
        // ChartWave alone.
        EXPECT_FALSE(c.chart->LeftAxis().Automatic()) << c.name;
        EXPECT_EQ(c.chart->BottomAxis().Automatic(), c.bottomAxisAutomatic) << c.name;
    }

    // The file grid.
    TStringGridControl* grid = f->SGridFiles;
    EXPECT_EQ(grid->Color(), kWindowColor);
    EXPECT_EQ(grid->FixedColor(), kGridHeaderColor);
    EXPECT_EQ(grid->ColCount(), 4);
    // No fixed column and one fixed row: row 0 is the header, and the files' rows follow from 1.
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->DefaultRowHeight(), 16);
    EXPECT_TRUE(grid->RowSelect());
    // Together 220 + 75 + 75 + 150 = 520, which leaves 27 of the grid's 547 pixels free of
    // columns.
    const int widths[] = {220, 75, 75, 150};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid->ColWidth(c), widths[c]) << "column " << c;
    // The same object as the form's PMenu, whose entries are checked further down.
    EXPECT_EQ(grid->PopupMenu(), f->PMenu);

    // The other components.
    EXPECT_EQ(f->TimerRec->Name(), "TimerRec");
    // In milliseconds: TimerRec fires ten times a second and TimerStatus twice.
    EXPECT_EQ(f->TimerRec->Interval(), 100u);
    EXPECT_EQ(f->TimerStatus->Name(), "TimerStatus");
    EXPECT_EQ(f->TimerStatus->Interval(), 500u);
    // Uses the values saved by CreateForms, because both timers are off by now.
    EXPECT_TRUE(timersAtLoad.first) << "TimerRec is enabled from load";
    EXPECT_TRUE(timersAtLoad.second) << "TimerStatus is enabled from load";
    EXPECT_EQ(f->ImageList1->Width(), 16);
    EXPECT_EQ(f->ImageList1->Height(), 16);
    // A lower bound, so that further icons may be added to the list.
    EXPECT_GE(f->ImageList1->Count(), 3) << "the WAV, MP3 and WMA icons";
    EXPECT_EQ(f->ImageListMenu->BkColor(), clWhite);
    // The popup rows below use the picture indexes 0 to 4, so fewer than five pictures would leave
    // an item without one.
    EXPECT_GE(f->ImageListMenu->Count(), 5) << "a picture for each popup item";
    EXPECT_NE(f->ColorDialog1, nullptr);

    // The main menu, and the grid's popup menu. Start-up removes the recording-device item on
    // Windows 6 and later, which this platform reports.
    ExpectMenus(f, {
                       {"menuFile", f->menuFile, "MainMenu1", 0, "文件"},
                       {"menuView", f->menuView, "MainMenu1", 1, "查看"},
                       {"menuOptions", f->menuOptions, "MainMenu1", 2, "选项"},
                       {"menuHelp", f->menuHelp, "MainMenu1", 3, "帮助"},

                       {"menuSelectFolder", f->menuSelectFolder, "menuFile", 0, "输出文件夹"},
                       {"menuRecentFolders", f->menuRecentFolders, "menuFile", 1, "最近文件夹"},
                       {"-", nullptr, "menuFile", 2},
                       {"menuRename", f->menuRename, "menuFile", 3, "重命名"},
                       {"menuDelete", f->menuDelete, "menuFile", 4, "删除"},
                       {"menuWav2MP3", f->menuWav2MP3, "menuFile", 5, "转换为 MP3"},
                       {"-", nullptr, "menuFile", 6},
                       {"menuExit", f->menuExit, "menuFile", 7, "退出"},

                       {"menuFolder1", f->menuFolder1, "menuRecentFolders", 0},
                       {"menuFolder2", f->menuFolder2, "menuRecentFolders", 1},
                       {"menuFolder3", f->menuFolder3, "menuRecentFolders", 2},
                       {"menuFolder4", f->menuFolder4, "menuRecentFolders", 3},

                       {"menuClipDetect", f->menuClipDetect, "menuView", 0, "剪切探测"},
                       {"-", nullptr, "menuView", 1},
                       {"menuLeftImage", f->menuLeftImage, "menuView", 2, "波形背景图像... "},
                       {"menuRightImage", f->menuRightImage, "menuView", 3, "声音背景图像... "},
                       {"-", nullptr, "menuView", 4},
                       {"menuLeftColor", f->menuLeftColor, "menuView", 5, "左声道颜色..."},
                       {"menuRightColor", f->menuRightColor, "menuView", 6, "右声道颜色..."},
                       {"-", nullptr, "menuView", 7},
                       {"menuPeakBars", f->menuPeakBars, "menuView", 8, "峰值栏"},
                       {"menuPeakLines", f->menuPeakLines, "menuView", 9, "峰值行"},

                       {"menuRecControl", f->menuRecControl, "menuOptions", 0, "录音控制"},
                       {"menuRecSettings", f->menuRecSettings, "menuOptions", 1, "刻录设置"},

                       {"menurHelpContents", f->menurHelpContents, "menuHelp", 0, "帮助内容"},
                       {"-", nullptr, "menuHelp", 1},
                       {"menuAbout", f->menuAbout, "menuHelp", 2, "关于"},

                       {"pmenuPlay", f->pmenuPlay, "PMenu", 0, "播放", false, 0},
                       {"pmenuStop", f->pmenuStop, "PMenu", 1, "停止", false, 1},
                       {"-", nullptr, "PMenu", 2},
                       {"pmenuRename", f->pmenuRename, "PMenu", 3, "重命名文件", false, 2},
                       {"pmenuDelete", f->pmenuDelete, "PMenu", 4, "删除文件", false, 3},
                       {"pmenuWav2Mp3", f->pmenuWav2Mp3, "PMenu", 5, "转换为 MP3", false, 4},
                   });
    // Both sides of the removed item must be gone, the form's pointer and the action in the menu.
    // The count in ExpectMenus agrees with this: menuOptions has two rows, so a third entry would
    // fail there too.
    EXPECT_EQ(f->menuRecDevice, nullptr);
    EXPECT_EQ(f->findChild<QAction*>("menuRecDevice"), nullptr);
    // The items' own trees: the recent folders' submenu and the popup menu, in menu order.
    const TMenuItem* recent[] = {f->menuFolder1, f->menuFolder2, f->menuFolder3, f->menuFolder4};
    // An ASSERT, because the loop after it reads four items by index.
    ASSERT_EQ(f->menuRecentFolders->Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->menuRecentFolders->Items(i), recent[i]);
    // The null marks the separator's place, so the indexes stay those of the menu.
    const TMenuItem* popup[] = {f->pmenuPlay,   f->pmenuStop,   nullptr,
                                f->pmenuRename, f->pmenuDelete, f->pmenuWav2Mp3};
    ASSERT_EQ(f->PMenu->Count(), 6);
    for (int i = 0; i < 6; ++i) {
        if (popup[i] == nullptr) {
            // In the component's tree a separator is an item with the caption "-", whereas
            // ExpectMenus looks for a separator action in the widget's menu.
            EXPECT_EQ(f->PMenu->Items(i)->Caption(), "-") << "popup entry " << i;
        } else {
            EXPECT_EQ(f->PMenu->Items(i), popup[i]) << "popup entry " << i;
        }
    }
}

// The picture form serves as a store for the skin's images, so the sizes of the pictures matter
// here and the places of the components do not.
TEST_F(FormTables, SkinPictures) {
    CreateForms();
    TForm2* f = form2;
    // With just a caption given, sizes, font and position go unchecked.
    ExpectForm(f, *f, FormRow{.caption = "图像"});
    EXPECT_FALSE(f->isVisible()) << "the picture form is never shown";

    const struct {
        // One list serves both the rows and the sizes. Names are looked up with regard to case, so
        // "ImageHplay2" must keep its small p although "ImageHPlay1" has a capital one.
        const char* name;
        int width, height;
    } pictures[] = {
        {"ImageControl1", 33, 28}, {"ImageControl2", 33, 28}, {"ImageRecord1", 33, 28},
        {"ImageRecord2", 33, 28},  {"ImageRestart1", 33, 28}, {"ImageRestart2", 33, 28},
        {"ImagePause1", 33, 28},   {"ImagePause2", 33, 28},   {"ImageStop1", 33, 28},
        {"ImageStop2", 33, 28},    {"ImagePlay1", 33, 28},    {"ImagePlay2", 33, 28},
        {"ImageFiles1", 33, 28},   {"ImageFiles2", 33, 28},   {"ImageXP1", 33, 28},
        {"ImageXP2", 33, 28},      {"ImageHPlay1", 9, 18},    {"ImageHplay2", 9, 18},
        {"ImageHRec1", 9, 18},     {"ImageHRec2", 9, 18},     {"ImageUp", 12, 12},
        {"ImageDown", 12, 12},
    };
    std::vector<Row> rows;
    // Name, class and container are all a row gets; the place stays kAny, and the sizes are
    // checked on the pictures below.
    for (const auto& p : pictures) rows.push_back({p.name, "TImage", "form"});
    ExpectComponents(f, rows);
    for (const auto& p : pictures) {
        auto* widget = f->findChild<QWidget*>(p.name);
        const auto* image = dynamic_cast<const TImage*>(ControlOf(widget));
        if (image == nullptr) continue;  // reported by its row
        EXPECT_EQ(image->Picture()->Width(), p.width) << p.name;
        EXPECT_EQ(image->Picture()->Height(), p.height) << p.name;
    }
    // The mixer button's pictures are filled at creation from the mixer pictures.
    EXPECT_TRUE(f->ImageControl1->Picture()->Bitmap().Image() ==
                f->ImageXP1->Picture()->Bitmap().Image());
    // The second picture of the pair is filled in the same way, from the second mixer picture.
    EXPECT_TRUE(f->ImageControl2->Picture()->Bitmap().Image() ==
                f->ImageXP2->Picture()->Bitmap().Image());
    // It holds pictures alone.
    for (QWidget* w : f->findChildren<QWidget*>()) {
        // The form's own surface can lead back to the form, which is no picture, so it is left
        // out; widgets without a component are passed over.
        if (const TControl* c = ControlOf(w); c != nullptr && c != f) {
            EXPECT_NE(dynamic_cast<const TImage*>(c), nullptr) << c->Name() << " is no picture";
        }
    }
}

// The progress dialog of the WAV to MP3 conversion, as it is before any conversion has started.
TEST_F(FormTables, ConversionDialog) {
    CreateForms();
    TFormConvert* f = convert;
    // The size is given for the client area, which needs no allowance for the frame. This is the
    // one form of the six that is required to stay on top.
    ExpectForm(f, *f,
               FormRow{.caption = "转换 WAV 到 MP3",
                       .clientWidth = 321,
                       .clientHeight = 139,
                       .fontName = "宋体",
                       .fontHeight = -12,
                       .fixedDialogBorder = true,
                       .stayOnTop = true});
    // Centred on the main window: a dialog of the main window opens over it.
    EXPECT_EQ(f->parentWidget(), form1);
    EXPECT_FALSE(f->windowIcon().isNull()) << "an icon of its own";
    // Being modeless, it does not keep the user from the main window while it is open.
    EXPECT_FALSE(f->isModal());

    // The labels are placed by their corner alone. The caption of BtnCancel is checked on the
    // component and on its widget, those of the labels on the component, which draws them.
    ExpectComponents(f, {
                            {"LabSource", "TLabel", "form", {6, 6}, "源文件:"},
                            {"LabTarget", "TLabel", "form", {6, 24}, "目标:"},
                            {"Label1", "TLabel", "form", {6, 46}, "正在转换..."},
                            {"ProgressBar1", "TProgressBar", "form", {6, 60, 307, 21}},
                            {"BtnCancel", "TBitBtn", "form", {122, 102, 65, 23}, "取消"},
                        });
    EXPECT_TRUE(f->ProgressBar1->Smooth());
    // With a step of 1 and a range from 0 to 100, a hundred steps take the bar from empty to full.
    EXPECT_EQ(f->ProgressBar1->Step(), 1);
    EXPECT_EQ(f->ProgressBar1->Min(), 0);
    EXPECT_EQ(f->ProgressBar1->Max(), 100);
}

// The one table with nested containers and tab places, so it is here that the container search and
// the tab order are put to real use.
TEST_F(FormTables, RecordingFormatDialog) {
    CreateForms();
    TFormRecSettings* f = recSettings;
    ExpectForm(f, *f,
               FormRow{.caption = "刻录设置",
                       .clientWidth = 347,
                       .clientHeight = 266,
                       .fontName = "宋体",
                       .fontHeight = -12,
                       .position = "poDesktopCenter",
                       .fixedDialogBorder = true});

    // Each place counts from the row's own container: CBoxMinBRate at 98, 30 in GBoxVBR, itself at
    // 4, 52, lies at 102, 82 on the MP3 page. Tab places also start again in each container, so
    // BitBtnOK and CBoxWavSpsIn can both have 0. The pages have no place, as the tab control lays
    // them out. The blanks after "22050 Hz" and "11025 Hz" are part of the items and must stay.
    ExpectComponents(
        f,
        {
            {"BitBtnOK", "TBitBtn", "form", {140, 230, 67, 23}, "确定", {}, 0},
            {"PControlFormat", "TPageControl", "form", {20, 10, 309, 205}, nullptr, {}, 1},
            {"TSheetWav", "TTabSheet", "PControlFormat", {}, "WAV"},
            {"LabWavSpsIn", "TLabel", "TSheetWav", {104, 6}, "采样频率"},
            {"ImageWAV", "TImage", "TSheetWav", {10, 22, 23, 23}},
            {"LabWavChannel", "TLabel", "TSheetWav", {216, 6}, "通道"},
            {"LabWavBits", "TLabel", "TSheetWav", {104, 66}, "比特/采样"},
            {"CBoxWavSpsIn",
             "TComboBox",
             "TSheetWav",
             {100, 20, 81, 21},
             nullptr,
             {"96000 Hz", "48000 Hz", "44100 Hz", "22050 Hz ", "11025 Hz "},
             0},
            {"CBoxWavChannel",
             "TComboBox",
             "TSheetWav",
             {202, 20, 81, 21},
             nullptr,
             {"立体声", "单声道"},
             1},
            {"CBoxWavBits",
             "TComboBox",
             "TSheetWav",
             {100, 80, 79, 21},
             nullptr,
             {"16位", "8  bit"},
             2},
            {"TSheetMP3", "TTabSheet", "PControlFormat", {}, "MP3"},
            {"LabMP3BitRate", "TLabel", "TSheetMP3", {110, 6}, "比特率, kbps"},
            {"LabMP3Mode", "TLabel", "TSheetMP3", {207, 6}, "声道模式"},
            {"ImageMP3", "TImage", "TSheetMP3", {48, 18, 24, 24}},
            {"CBoxMP3BitRate", "TComboBox", "TSheetMP3", {100, 20, 81, 21}, nullptr, kBitRates, 0},
            {"CBoxMP3Mode",
             "TComboBox",
             "TSheetMP3",
             {202, 20, 81, 21},
             nullptr,
             {"立体声", "扩展立体声", "单声道"},
             1},
            {"ChBoxOriginal", "TCheckBox", "TSheetMP3", {116, 158, 91, 17}, "原始", {}, 2},
            {"ChBoxPrivate", "TCheckBox", "TSheetMP3", {220, 158, 77, 19}, "专用", {}, 3},
            {"GBoxVBR", "TGroupBox", "TSheetMP3", {4, 52, 293, 101}, "VBR - 变码率", {}, 4},
            {"LabMinBRate", "TLabel", "GBoxVBR", {106, 16}, "最低码率"},
            {"LabMaxBRate", "TLabel", "GBoxVBR", {204, 16}, "最高码率"},
            {"LabVBRQuality", "TLabel", "GBoxVBR", {166, 56}, "VBR 质量"},
            {"LabBest", "TLabel", "GBoxVBR", {94, 86}, "较好"},
            {"LabWorst", "TLabel", "GBoxVBR", {258, 86}, "较快"},
            {"ChBoxEnableVBR", "TCheckBox", "GBoxVBR", {8, 30, 77, 23}, "启用变码率", {}, 0},
            {"CBoxMinBRate", "TComboBox", "GBoxVBR", {98, 30, 81, 21}, nullptr, kBitRates, 1},
            {"CBoxMaxBRate", "TComboBox", "GBoxVBR", {200, 30, 81, 21}, nullptr, kBitRates, 2},
            {"TBarVBRQuality", "TTrackBar", "GBoxVBR", {100, 68, 177, 19}, nullptr, {}, 3},
            {"ChBoxCopyright", "TCheckBox", "TSheetMP3", {12, 158, 77, 19}, "版权", {}, 5},
        });

    // The pages in tab order, the WAV page shown at first.
    ASSERT_EQ(f->PControlFormat->PageCount(), 2);
    EXPECT_EQ(f->PControlFormat->Pages(0), f->TSheetWav);
    EXPECT_EQ(f->PControlFormat->Pages(1), f->TSheetMP3);
    // The MP3 page is therefore hidden while its rows are checked; TabChain goes by the focus
    // policy, so its controls are found all the same.
    EXPECT_EQ(f->PControlFormat->ActivePage(), f->TSheetWav);
    EXPECT_TRUE(f->ImageWAV->Transparent());
    EXPECT_TRUE(f->ImageMP3->Transparent());
    // Ten settings, from 0 at the left, where LabBest stands, to 9 at the right, where LabWorst
    // stands.
    EXPECT_EQ(f->TBarVBRQuality->Min(), 0);
    EXPECT_EQ(f->TBarVBRQuality->Max(), 9);
    // Drop-down lists: the user picks an item and cannot type.
    for (TComboBox* box : {f->CBoxWavSpsIn, f->CBoxWavChannel, f->CBoxWavBits, f->CBoxMP3BitRate,
                           f->CBoxMP3Mode, f->CBoxMinBRate, f->CBoxMaxBRate}) {
        // The cast takes for granted that the widget behind a TComboBox is a QComboBox.
        EXPECT_FALSE(static_cast<QComboBox*>(box->Widget())->isEditable()) << box->Name();
    }
}

// The dialog that chooses a background picture for a chart, with the file dialog it opens.
TEST_F(FormTables, BackgroundImageDialog) {
    CreateForms();
    TFormShowImage* f = showImage;
    // The size here is the outer one, so ExpectForm adds the frame to the widget's size before
    // comparing. No caption is given, so the title goes unchecked.
    ExpectForm(f, *f,
               FormRow{.width = 452,
                       .height = 225,
                       .fontName = "宋体",
                       .fontHeight = -12,
                       .position = "poMainFormCenter",
                       .fixedDialogBorder = true});
    EXPECT_EQ(f->Color(), clBtnFace);

    // The main window has a LabFile too; this one is looked up within the dialog. LabFile and
    // EditFile share the left edge 66, and the edit field ends at 66 + 301 = 367, 21 pixels before
    // BtnDialog.
    ExpectComponents(f, {
                            {"ChBoxShow", "TCheckBox", "form", {10, 54, 49, 25}, "显示"},
                            // Sized to its text (45 × 13 in the original's font).
                            {"LabFile", "TLabel", "form", {66, 40}, "文件名:"},
                            {"EditFile", "TEdit", "form", {66, 56, 301, 21}},
                            {"BtnDialog", "TBitBtn", "form", {388, 54, 39, 27}, "..."},
                            {"BtnOK", "TBitBtn", "form", {180, 120, 81, 29}, "确定"},
                        });
    // Tests the bold bit and leaves the other styles open.
    EXPECT_NE(f->BtnDialog->Font().Style() & fsBold, 0) << "BtnDialog: bold";
    // An ASSERT, since the filter is read through the pointer.
    ASSERT_NE(f->OpenDialog1, nullptr);
    // The part before the bar is the text shown to the user, the part after it the patterns that
    // are applied; here both list the same patterns. The comparison is exact, so the blank at the
    // very end belongs to the value.
    EXPECT_EQ(f->OpenDialog1->Filter,
              "*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;"
              "*.wmf ");
}

// The about box, whose texts depend partly on the build, so several labels are checked for less
// than a full row.
TEST_F(FormTables, AboutBox) {
    CreateForms();
    TFormAbout* f = about;
    // Outer size, as for the background image dialog, and centred on the main form as that one is.
    ExpectForm(f, *f,
               FormRow{.caption = "Zembrel",
                       .width = 369,
                       .height = 240,
                       .fontName = "宋体",
                       .fontHeight = -12,
                       .position = "poMainFormCenter",
                       .fixedDialogBorder = true});
    EXPECT_EQ(f->Color(), clBtnFace);

    // LabCR2 and LabCR3 have to exist on the form as labels, and nothing more is asked of them.
    // LabWWW and LabCR1 are held to their corner, with neither size nor caption given.
    ExpectComponents(f, {
                            {"ImageAbout", "TImage", "form", {7, 35, 51, 53}},
                            {"Lab2", "TLabel", "form", {14, 5, 347, 26}, "Zembrel 3.3.1"},
                            // Sized to its text (the address is this build's own).
                            {"LabWWW", "TLabel", "form", {112, 125}},
                            {"LabCR1", "TLabel", "form", {100, 100}},
                            {"LabCR2", "TLabel", "form"},
                            {"LabCR3", "TLabel", "form"},
                            {"BitBtnClose", "TBitBtn", "form", {142, 158, 73, 25}, "确定"},
                        });
    EXPECT_TRUE(f->ImageAbout->Transparent());
    // Over twice the height of the form's own font, which is -12.
    EXPECT_EQ(f->Lab2->Font().Height(), -26);
    EXPECT_NE(f->Lab2->Font().Style() & fsBold, 0);
    EXPECT_EQ(f->Lab2->Font().Color(), kDarkBlue);
    EXPECT_EQ(f->LabWWW->Font().Color(), kDarkBlue);
    // The hand pointer and the dark blue colour show the user that this label is a link.
    EXPECT_EQ(f->LabWWW->Cursor(), crHandPoint);
    // The text differs between builds, so it is enough that there is one.
    EXPECT_FALSE(f->LabWWW->Caption().empty()) << "the link's address";
    // Transparent labels let the form's clBtnFace show through behind their text.
    for (TLabel* label : {f->Lab2, f->LabWWW, f->LabCR1, f->LabCR2, f->LabCR3}) {
        EXPECT_TRUE(label->Transparent()) << label->Name();
    }
}

}  // namespace
}  // namespace playback_test
