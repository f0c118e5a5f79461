/*
 * Lets the user pick a background picture for one chart and, on closing, applies it and stores it
 * in the shared View settings. FormShow fills the controls from the View entry that
 * Window.ImageTargetWave selects, BtnDialogClick only replaces the pending path, and FormClose
 * does the loading and storing. FormShow and FormClose each read ImageTargetWave, so it must keep
 * its value while the dialog is open, or one chart's choice lands on the other.
 */
#include "window/ShowImg.h"

#include <QIcon>
#include <filesystem>
#include <system_error>

#include "engine/global.h"
#include "platform/chart/Chart.h"
#include "platform/vcl/CustomForm.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "ui_ShowImg.h"
#include "window/main.h"

namespace fs = std::filesystem;

TFormShowImage* FormShowImage = nullptr;

namespace {

// The error_code overload makes a failed lookup count as no file instead of throwing; a folder or
// an empty path gives false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Puts the picture of a file behind the chart; raises EInvalidGraphic, naming the file, when it
// cannot be read, and the chart keeps its picture.
void LoadChartPicture(TChart* chart, const std::string& file) {
    TPicture picture;
    picture.LoadFromFile(file);
    if (chart != nullptr) chart->SetBackImage(picture.Bitmap().Image());
}

}  // namespace

// components_ owns each wrapper, so the returned pointer lasts as long as the form and must not be
// deleted.
template <typename T>
T* TFormShowImage::Bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    components_.push_back(std::make_unique<T>(widget));
    return static_cast<T*>(components_.back().get());
}

TFormShowImage::TFormShowImage(QWidget* parent)
    : VclDialog(parent), ui_(std::make_unique<Ui::TFormShowImage>()) {
    // Has to run before the Bind calls, which look up by name the widgets it creates.
    ui_->setupUi(this);
    SetSingleBorder();
    setWindowIcon(QIcon(QStringLiteral(":/skin/icon_program_16.png")));
    BindForm();
    ChBoxShow = Bind<TCheckBox>("ChBoxShow");
    LabFile = Bind<TLabel>("LabFile");
    EditFile = Bind<TEdit>("EditFile");
    BtnDialog = Bind<TBitBtn>("BtnDialog");
    BtnOK = Bind<TBitBtn>("BtnOK");
    if (QWidget* holder = findChild<QWidget*>("OpenDialog1")) {
        openDialog_.Filter = holder->property("filter").toString().toStdString();
    }
    OpenDialog1 = &openDialog_;
    FormShowImage = this;
    CreateForm();
}

TFormShowImage::~TFormShowImage() {
    DestroyForm();
    // A newer dialog may have taken over the pointer; only its current holder clears it.
    if (FormShowImage == this) FormShowImage = nullptr;
}

void TFormShowImage::FormShow(TObject*) {
    ChBoxShow->SetChecked(false);
    EditFile->SetText("");
    SelectedImageFile.clear();
    const std::string program = ExecutablePath();
    DefaultImageFile =
        program.empty() ? "" : (fs::path(program).parent_path() / kDefaultImageName).string();

    const bool wave = Window.ImageTargetWave;
    SetCaption(wave ? "Show Waveform Background Image" : "Show Stream Background Image");
    const std::string& image = wave ? View.Image1 : View.Image2;
    // A stored picture that has since been deleted or moved leaves the field and the selection
    // empty.
    if (FileExists(image)) {
        EditFile->SetText(image);
        SelectedImageFile = image;
    }
    if (wave ? View.Show1 : View.Show2) ChBoxShow->SetChecked(true);
}

void TFormShowImage::BtnDialogClick(TObject*) {
    // Cancelling keeps the earlier selection.
    if (!OpenDialog1->Execute()) return;
    SelectedImageFile = OpenDialog1->FileName;
    EditFile->SetText(SelectedImageFile);
    // The folder scan resolves the listed names against the current directory.
    SetCurrentDirectoryA(Folders.CurrentFolder.c_str());
}

void TFormShowImage::BtnOKClick(TObject*) {
    Close();
}

void TFormShowImage::FormClose(TObject*, TCloseAction& Action) {
    const bool wave = Window.ImageTargetWave;
    TChart* chart = Form1 == nullptr ? nullptr : wave ? Form1->ChartWave : Form1->ChartStream;
    std::string& image = wave ? View.Image1 : View.Image2;
    bool& show = wave ? View.Show1 : View.Show2;
    try {
        // Only a picture now on is taken off. The stored path stays, so the next showing offers it
        // again.
        if (!ChBoxShow->Checked() && show) {
            if (FileExists(DefaultImageFile)) {
                LoadChartPicture(chart, DefaultImageFile);
            } else if (chart != nullptr) {
                // Without the neutral picture the chart's own background shows: the picture
                // still comes off.
                chart->ClearBackImage();
            }
            show = false;
        }
        // A ticked box without an existing file changes nothing, and the dialog still closes.
        if (ChBoxShow->Checked() && FileExists(SelectedImageFile)) {
            // Loading comes first because it can throw: path and flag are stored only for a
            // picture that could be read.
            LoadChartPicture(chart, SelectedImageFile);
            image = SelectedImageFile;
            show = true;
        }
    } catch (const EInvalidGraphic& error) {
        // The chart, the path and the flag are as they were; the dialog stays open.
        HandleException(error);
        Action = caNone;
    }
}
