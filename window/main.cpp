#include "window/main.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/Graph.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MenuBinding.h"
#include "platform/win/Windows.h"
#include "platform/winmm/mmsystem.h"
#include "ui_main.h"
#include "window/FileCommands.h"
#include "window/Transport.h"

namespace fs = std::filesystem;

// Set at the start of TForm1's constructor and cleared in its destructor. LayoutFileList,
// ShowFormatLabels and hover use it without a null test, so they may run only while the window
// exists.
TForm1* Form1 = nullptr;

// Titles closed by FormCloseQuery; menuExitClick uses the other list.
const std::vector<std::string> kCloseQueryMixerTitles = {"声音控制", "录制控制", "声音"};
const std::vector<std::string> kExitMixerTitles = {"Volume Control", "Recording Control"};

namespace {

// The menu bar's height inside the client area, as the layout of the window counts it.
constexpr int kMenuBarHeight = 20;

void CloseMixerWindows(const std::vector<std::string>& titles) {
    for (const std::string& title : titles) {
        if (HWND window = FindWindowA(nullptr, title.c_str())) {
            PostMessageA(window, WM_QUIT, 0, 0);
        }
    }
}

// Loads a chart's background picture at start-up through the picture loader the dialog uses. A
// picture that exists but cannot be read (damaged, cut short, a metafile) is treated like a
// missing one (the chart keeps its own background and the picture is switched off), and the user
// is told which file it was.
void LoadChartPicture(TChart* chart, const std::string& file, bool& show) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec) || !show) {
        show = false;
        return;
    }
    if (chart == nullptr) return;
    TPicture picture;
    try {
        picture.LoadFromFile(file);
    } catch (const EInvalidGraphic&) {
        show = false;
        ShowMessage("The picture " + file +
                    " cannot be shown as a chart background; the chart keeps its own.");
        return;
    }
    chart->SetBackImage(picture.Bitmap().Image());
}

// The start-up's update of the recent folders. A stored folder that was missing goes to their
// front as the folder just left; otherwise nothing is pushed. PreviousFolder ends equal to the
// current folder either way.
void SettleRecentFolders(const std::string& missing) {
    Folders.PreviousFolder = missing.empty() ? Folders.CurrentFolder : missing;
    UpdateRecentFolders();
    Folders.PreviousFolder = Folders.CurrentFolder;
}

}  // namespace

// --- The window ---

template <typename T>
T* TForm1::Bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    auto component = std::make_unique<T>(widget);
    T* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
}

TMenuItem* TForm1::BindMenu(const char* name, const TImageList* images) {
    QAction* action = findChild<QAction*>(name);
    if (action == nullptr) {
        if (auto* menu = findChild<QMenu*>(name)) action = menu->menuAction();
    }
    auto item = std::make_unique<TMenuItem>();
    if (action != nullptr) {
        const QVariant imageIndex = action->property("imageIndex");
        if (imageIndex.isValid()) item->SetImageIndex(imageIndex.toInt());
        BindMenuItem(*item, action, images);
    }
    menuItems_.push_back(std::move(item));
    return menuItems_.back().get();
}

TForm1::TForm1(QWidget* parent) : VclForm(parent), ui_(std::make_unique<Ui::TForm1>()) {
    Form1 = this;
    ui_->setupUi(this);
    // System menu and minimise button; no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui_->MainMenu1->setFixedHeight(kMenuBarHeight);
    BindForm();

    ImageStatus = Bind<TImage>("ImageStatus");
    ImageWav = Bind<TImage>("ImageWav");
    ImageMP3 = Bind<TImage>("ImageMP3");
    LabWavMP3 = Bind<TLabel>("LabWavMP3");
    LabRate = Bind<TLabel>("LabRate");
    LabBits = Bind<TLabel>("LabBits");
    LabStereo = Bind<TLabel>("LabStereo");
    LabStatus0 = Bind<TLabel>("LabStatus0");
    LabStatus = Bind<TLabel>("LabStatus");
    LabTime0 = Bind<TLabel>("LabTime0");
    LabTime = Bind<TLabel>("LabTime");
    ImageScreen1 = Bind<TImage>("ImageScreen1");
    ImageScreen2 = Bind<TImage>("ImageScreen2");
    ImageControlRecord = Bind<TImage>("ImageControlRecord");
    ImageControl = Bind<TImage>("ImageControl");
    ImageRecord = Bind<TImage>("ImageRecord");
    ImageRestart = Bind<TImage>("ImageRestart");
    ImagePause = Bind<TImage>("ImagePause");
    ImageStop = Bind<TImage>("ImageStop");
    ImagePlay = Bind<TImage>("ImagePlay");
    ImageVol = Bind<TImage>("ImageVol");
    ImagePos = Bind<TImage>("ImagePos");
    ImageFiles = Bind<TImage>("ImageFiles");
    ImageFolder = Bind<TImage>("ImageFolder");
    LabFolder = Bind<TLabel>("LabFolder");
    LabFile = Bind<TLabel>("LabFile");
    SGridFiles = Bind<TStringGridControl>("SGridFiles");

    TimerRec = Bind<TTimer>("TimerRec");
    TimerStatus = Bind<TTimer>("TimerStatus");
    imageLists_.push_back(std::make_unique<TImageList>(findChild<QWidget*>("ImageList1")));
    ImageList1 = imageLists_.back().get();
    imageLists_.push_back(std::make_unique<TImageList>(findChild<QWidget*>("ImageListMenu")));
    ImageListMenu = imageLists_.back().get();
    ColorDialog1 = &colorDialog_;

    menuFile = BindMenu("menuFile");
    menuSelectFolder = BindMenu("menuSelectFolder");
    menuRecentFolders = BindMenu("menuRecentFolders");
    menuFolder1 = BindMenu("menuFolder1");
    menuFolder2 = BindMenu("menuFolder2");
    menuFolder3 = BindMenu("menuFolder3");
    menuFolder4 = BindMenu("menuFolder4");
    menuRename = BindMenu("menuRename");
    menuDelete = BindMenu("menuDelete");
    menuWav2MP3 = BindMenu("menuWav2MP3");
    menuExit = BindMenu("menuExit");
    menuView = BindMenu("menuView");
    menuClipDetect = BindMenu("menuClipDetect");
    menuLeftImage = BindMenu("menuLeftImage");
    menuRightImage = BindMenu("menuRightImage");
    menuLeftColor = BindMenu("menuLeftColor");
    menuRightColor = BindMenu("menuRightColor");
    menuPeakBars = BindMenu("menuPeakBars");
    menuPeakLines = BindMenu("menuPeakLines");
    menuOptions = BindMenu("menuOptions");
    menuRecControl = BindMenu("menuRecControl");
    menuRecDevice = BindMenu("menuRecDevice");
    menuRecSettings = BindMenu("menuRecSettings");
    menuHelp = BindMenu("menuHelp");
    menurHelpContents = BindMenu("menurHelpContents");
    menuAbout = BindMenu("menuAbout");
    for (TMenuItem* folder : {menuFolder1, menuFolder2, menuFolder3, menuFolder4}) {
        menuRecentFolders->Add(folder);
    }
    PMenu = BindMenu("PMenu");
    pmenuPlay = BindMenu("pmenuPlay", ImageListMenu);
    pmenuStop = BindMenu("pmenuStop", ImageListMenu);
    menuItems_.push_back(std::make_unique<TMenuItem>("-"));
    TMenuItem* separator = menuItems_.back().get();
    pmenuRename = BindMenu("pmenuRename", ImageListMenu);
    pmenuDelete = BindMenu("pmenuDelete", ImageListMenu);
    pmenuWav2Mp3 = BindMenu("pmenuWav2Mp3", ImageListMenu);
    for (TMenuItem* item :
         {pmenuPlay, pmenuStop, separator, pmenuRename, pmenuDelete, pmenuWav2Mp3}) {
        PMenu->Add(item);
    }
    SGridFiles->SetPopupMenu(PMenu, ImageListMenu, findChild<QMenu*>("PMenu"));

    // The charts, in their frames, above every other component there.
    CreateMeterCharts(ui_->centralwidget);
    ChartWave = GraphUi.ChartWave;
    ChartStream = GraphUi.ChartStream;
    if (ChartWave != nullptr) {
        ChartWave->OnMouseMove = [this](std::int32_t x, std::int32_t y) {
            ChartWaveMouseMove(this, TShiftState(), x, y);
        };
    }
    if (ChartStream != nullptr) {
        ChartStream->OnMouseMove = [this](std::int32_t x, std::int32_t y) {
            ChartStreamMouseMove(this, TShiftState(), x, y);
        };
    }

    // The components the library writes.
    FilesUi.SGridFiles = SGridFiles;
    FilesUi.menuClipDetect = menuClipDetect;
    FilesUi.menuPeakLines = menuPeakLines;
    FilesUi.menuPeakBars = menuPeakBars;
    FilesUi.menuFolder1 = menuFolder1;
    FilesUi.menuFolder2 = menuFolder2;
    FilesUi.menuFolder3 = menuFolder3;
    FilesUi.menuFolder4 = menuFolder4;

    CreateForm();
}

// DestroyForm runs first, while the components still exist. FilesUi is then emptied so that the
// library keeps no pointers to components about to be freed, and the menu items are unbound before
// their owner goes.
TForm1::~TForm1() {
    DestroyForm();
    FilesUi = FilesOutlets();
    DestroyMeterCharts();
    ChartWave = ChartStream = nullptr;
    for (auto& item : menuItems_) UnbindMenuItem(*item);
    // Cleared only if it still points here, so destroying an older window doesn't wipe out the
    // pointer to a newer one.
    if (Form1 == this) Form1 = nullptr;
}

// Takes the pointer by reference and leaves it null, so the form's field doesn't dangle after the
// item is freed. A null item is ignored, which makes a second call harmless.
void TForm1::DestroyMenuItem(TMenuItem*& item) {
    if (item == nullptr) return;
    if (QAction* action = ActionOf(*item)) delete action;
    UnbindMenuItem(*item);
    for (auto it = menuItems_.begin(); it != menuItems_.end(); ++it) {
        if (it->get() == item) {
            // Erasing the unique_ptr frees the item, so the loop must stop here: the iterator is
            // no longer valid.
            menuItems_.erase(it);
            break;
        }
    }
    item = nullptr;
}

void TForm1::CreateIcons() {
    ImageList1->SetBkColor(ColorToRGB(clWindow));
    TBitmap** icons[] = {&Window.IconWav, &Window.IconMP3, &Window.IconWMA};
    for (int i = 0; i < 3; ++i) {
        icons_.push_back(std::make_unique<TBitmap>());
        ImageList1->GetBitmap(i, icons_.back().get());
        *icons[i] = icons_.back().get();
    }
    for (TBitmap** icon : icons) (*icon)->SetTransparent(true);
}

// --- Start-up ---

void TForm1::FormCreate(TObject*) {
    try {
        Application->OnMinimize = [this] { AppMinimize(this); };
        Application->OnRestore = [this] { AppRestore(this); };
        SetDoubleBuffered(true);
        CreateIcons();
        LoadSettings();
        const std::int32_t widths[] = {220, 75, 75, 150};
        for (int c = 0; c < 4; ++c) SGridFiles->SetColWidth(c, widths[c]);

        std::error_code ec;
        // A stored folder that is not there now (a drive not mounted) is kept at the front of
        // the recent folders, as if it had just been left, so that the user can go back to it.
        std::string missing;
        if (!fs::is_directory(Folders.CurrentFolder, ec)) {
            if (Folders.CurrentFolder != kDefaultRecordingsFolder) {
                missing = FullFolderPath(Folders.CurrentFolder);
            }
            Folders.CurrentFolder = GetSpecialFolder(CSIDL_MYMUSIC);
            if (!fs::is_directory(Folders.CurrentFolder, ec)) {
                if (Folders.CurrentFolder.empty() ||
                    !fs::create_directory(Folders.CurrentFolder, ec)) {
                    if (!missing.empty()) SettleRecentFolders(missing);
                    throw std::runtime_error("无法创建 " + Folders.CurrentFolder);
                }
            }
        }
        // A relative folder (a hand-edited settings file) names a folder of the start directory;
        // after the change of directory below it would name one inside itself.
        Folders.CurrentFolder = FullFolderPath(Folders.CurrentFolder);

        SetCurrentDirectoryA(Folders.CurrentFolder.c_str());
        SettleRecentFolders(missing);

        LoadChartPicture(ChartWave, View.Image1, View.Show1);
        LoadChartPicture(ChartStream, View.Image2, View.Show2);

        Window.VistaOrLater = GetWindowsMajorVersion() >= 6;
        BASS_Init(-1, 44100, 0, WindowHandle(this), nullptr);

        ShowFormatLabels();
        ScanFolder();
        SortFileList();

        const HWND handle = WindowHandle(this);
        SetMessageHandler(handle, [this](UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_HOTKEY) WMHotKey(wParam, lParam);
        });
        RegisterHotKey(handle, kHotKeyRecord, 0, VK_F5);
        RegisterHotKey(handle, kHotKeyPause, 0, VK_F7);
        RegisterHotKey(handle, kHotKeyStop, 0, VK_F9);

        LayoutCharts();
        SetSliderScales();
        ShowFormatLabels();
        LayoutFileList();
        ApplyChannelColors();

        const UINT devices = waveInGetNumDevs();
        if (devices >= 1) InitRecordingDevice();
        if (devices == 0 && Window.VistaOrLater) {
            ShowMessage("Please, select and enable an audio source!");
            WinExec("control mmsys.cpl,,1", SW_SHOWNORMAL);
        }
        if (Window.VistaOrLater) DestroyMenuItem(menuRecDevice);

        Window.ScreenPPI = PixelsPerInch();
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

void TForm1::AppMinimize(TObject*) {
    // changeEvent reads this flag to tell a real restore from other window state changes.
    Transport.Minimized = true;
}

void TForm1::AppRestore(TObject*) {
    Application->SetTitle(kApplicationTitle);
    Transport.Minimized = false;
}

// Returns 0 when the system call fails. The structure's size must be filled in first, because
// GetVersionExA rejects a structure without it.
std::int32_t GetWindowsMajorVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&info)) return 0;
    return static_cast<std::int32_t>(info.dwMajorVersion);
}

// The TRUE asks the system to create the folder if it doesn't exist yet. An empty string means
// failure; FormCreate relies on that.
std::string GetSpecialFolder(std::uint16_t folderId) {
    char path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, path, folderId, TRUE)) return "";
    return std::string(path, strnlen(path, sizeof path));
}

void InitRecordingDevice() {
    WAVEINCAPSA& caps = Capture.DeviceCaps[1];
    waveInGetDevCapsA(0, &caps, kWaveInCapsSize);
    Capture.DeviceName = std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
    Window.LastDeviceName = Capture.DeviceName;
    OpenMonitor();
    BASS_RecordInit(0);

    Window.InputIndex = 0;
    for (;;) {
        const DWORD flags = BASS_RecordGetInput(Window.InputIndex);
        if (flags == kBassFailed || (flags & BASS_INPUT_OFF) == 0) break;
        ++Window.InputIndex;
    }
    BASS_RecordSetInput(-1, BASS_INPUT_ON);
    BASS_RecordSetInput(0, BASS_INPUT_ON);
    BASS_RecordSetInput(Window.InputIndex, BASS_INPUT_ON);
    ListCaptureDevices();
}

// --- The two ways out ---

bool QuitWithoutSettings(const std::exception& error) {
    // Shows the error first and then asks. True means leave without saving; on false both callers
    // reopen monitoring and stay.
    HandleException(error);
    return MessageDlg("The settings could not be saved. Quit without saving them?",
                      TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

namespace {

// After a failed write the user chose to stay: monitoring comes back.
void ReopenMonitor() {
    if (!Capture.DeviceOpen && waveInGetNumDevs() >= 1) OpenMonitor();
}

// The end both ways out share: the mixers closed, the device closed and the settings written.
// False when a write failed and the user chose to stay; monitoring is then back. At the end of
// the session nobody is there to answer: a failed write is only told on the error stream.
bool CloseDownAndSave(const std::vector<std::string>& mixerTitles, bool ask = true) {
    CloseMixerWindows(mixerTitles);
    Application->ProcessMessages();
    CloseCaptureDevice();
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        if (!ask) {
            std::fprintf(stderr, "%s\n", error.what());
            return true;
        }
        if (!QuitWithoutSettings(error)) {
            Transport.ExitUnderWay = false;
            ReopenMonitor();
            return false;
        }
    }
    return true;
}

}  // namespace

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    // The question, the stop and the settings' error boxes let messages run: no record command
    // may start a recording from here on, unless the user keeps the window open.
    Transport.ExitUnderWay = true;
    if (Transport.Recording && !sessionEnding_ &&
        MessageDlg("Are you sure you want to interrupt recording?", TMsgDlgType::mtConfirmation,
                   mbYes | mbNo) == mrNo) {
        CanClose = false;
        Transport.ExitUnderWay = false;
        return;
    }
    CancelConversion();
    StopRecording();
    if (!CloseDownAndSave(kCloseQueryMixerTitles, !sessionEnding_)) CanClose = false;
}

void TForm1::EndSession(TObject*) {
    // Noted in every case: a restart under way then ends the program without starting it again.
    sessionEnding_ = true;
    // An exit already under way ends the program by itself; one that waited in a box that the
    // session's end closed has given up, and this close ends it.
    if (Transport.ExitUnderWay) return;
    close();
}

void TForm1::menuExitClick(TObject*) {
    Transport.ExitUnderWay = true;  // as in the close query
    if (Transport.Recording && MessageDlg("Do you want to interrupt recording?",
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo) {
        Transport.ExitUnderWay = false;
        return;
    }
    CancelConversion();
    StopRecording();
    if (Transport.Playing) {
        BASS_ChannelStop(Playback.PlayStream);
        BASS_StreamFree(Playback.PlayStream);
        Transport.Playing = false;
    }
    if (!CloseDownAndSave(kExitMixerTitles)) return;
    Application->Terminate();
}

void TForm1::FormDestroy(TObject*) {
    // The program may end by a way that did not stop the recording (the restart's termination,
    // a start that ran on under an exit): the file still gets its final sizes.
    FinishRecordingAtExit();
    // Every way out ends here, the restart's termination too, which closes nothing before: the
    // device's thread must have stopped writing into the capture ring before the ring is
    // released after the forms.
    CloseCaptureDevice();
    Window.IconWav = Window.IconMP3 = Window.IconWMA = nullptr;
    icons_.clear();
    const HWND handle = WindowHandle(this);
    UnregisterHotKey(handle, kHotKeyRecord);
    UnregisterHotKey(handle, kHotKeyPause);
    UnregisterHotKey(handle, kHotKeyStop);
    SetMessageHandler(handle, nullptr);
    BASS_RecordFree();
    BASS_Free();
}

// --- Layout ---

void LayoutFileList() {
    TForm1* form = Form1;
    const std::int32_t h = Window.ScreenPPI > 96 ? 325 : 310;
    if (!View.ShowFileList) {
        form->SetHeight(h);
        form->SGridFiles->SetHeight(0);
        // Equal maximum and minimum lock the height while the list is hidden.
        form->Constraints().SetMaxHeight(h);
        form->Constraints().SetMinHeight(h);
        return;
    }
    // With the list shown the window is at least 576 high, and the grid gets FormHeight less 308:
    // a FormHeight of 700 gives a window of 700 and a grid of 392.
    form->SetHeight(View.FormHeight < 576 ? 576 : View.FormHeight);
    form->SGridFiles->SetHeight(View.FormHeight - 308);
    form->Constraints().SetMaxHeight(2000);
    form->Constraints().SetMinHeight(576);
}

void TForm1::FormResize(TObject*) {
    // Stored before LayoutFileList, which works out the heights from FormHeight.
    View.FormHeight = Height();
    LayoutFileList();
}

void ToggleFileList() {
    View.ShowFileList = !View.ShowFileList;
    LayoutFileList();
}

// --- The format labels and the slider scales ---

void ShowFormatLabels() {
    TForm1* f = Form1;
    // Back to the usual place first, because the constant bit rate case below moves the label to
    // 165 and a later change of format would leave it there.
    f->LabStereo->SetLeft(190);
    if (Settings.Wav) {
        f->ImageMP3->Hide();
        f->ImageWav->Show();
        f->LabWavMP3->SetCaption("WAV");
        f->LabBits->Show();
        // Rounded to whole kilohertz: 44100 gives 44.1 and shows as "44 kHz", 22050 shows as "22
        // kHz".
        const auto khz = static_cast<long>(std::nearbyint(Settings.SamplesPerSecond / 1000.0));
        f->LabRate->SetCaption(std::to_string(khz) + " kHz");
        f->LabBits->SetCaption(std::to_string(Settings.BitsPerSample) + " bit");
        f->LabStereo->SetCaption(Settings.Channels == 2 ? "stereo" : "mono");
    }
    // A separate test, not an else: if both formats were set, MP3 would be shown, as it is written
    // last.
    if (Settings.MP3) {
        f->ImageWav->Hide();
        f->ImageMP3->Show();
        f->LabWavMP3->SetCaption("MP3");
        f->LabBits->Hide();
        if (!Settings.VBR) {
            f->LabRate->SetCaption(std::to_string(Settings.BitRate) + " kbps");
            f->LabStereo->SetLeft(165);
        } else {
            f->LabRate->SetCaption(std::to_string(Settings.MinBitRate) + "-" +
                                   std::to_string(Settings.MaxBitRate) + " kbps");
        }
        switch (Settings.Mode) {
            case 0:
                f->LabStereo->SetCaption("stereo");
                break;
            case 1:
                f->LabStereo->SetCaption("joint stereo");
                break;
            case 2:
                f->LabStereo->SetCaption("dual channels");
                break;
            case 3:
                f->LabStereo->SetCaption("mono");
                break;
            default:
                // An unknown mode leaves the caption as it was.
                break;
        }
    }
}

// PosScale is the playing length divided over 150 slider units: a PlayLength of 3000000 gives
// 20000 per unit. With nothing loaded the length is 0 and the scale becomes 1, not 0, so that it
// can still serve as a divisor.
void SetSliderScales() {
    // The quotient taken exactly and then stored in single precision: the length itself does not
    // fit a float above 2^24 bytes.
    Slider.PosScale =
        Playback.PlayLength != 0 ? static_cast<float>(Playback.PlayLength / 150.0) : 1.0f;
    Slider.VolScale = 1.1111112f;
    Slider.PosSliderOrigin = 338;
    Slider.VolSliderOrigin = 228;
}

// --- Minimise and restore ---

void TForm1::changeEvent(QEvent* event) {
    // The base class sees the event first, whatever its type.
    VclForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool minimized = (windowState() & Qt::WindowMinimized) != 0;
    if (minimized && Application->OnMinimize) Application->OnMinimize();
    // OnRestore runs only if Transport.Minimized was set by an earlier minimise, so other state
    // changes of a visible window don't count as a restore. Both callbacks are tested because they
    // stay empty until FormCreate sets them.
    if (!minimized && Transport.Minimized && Application->OnRestore) Application->OnRestore();
}
