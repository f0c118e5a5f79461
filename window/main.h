// The main window TForm1: its components under their form names, its event handlers, and the
// routines of the module main that act on it, each declared under the file that defines it:
// main.cpp (the window's make-up, start-up and exit, layout), Transport.cpp, SkinButtons.cpp,
// Playback.cpp and Status.cpp. The window's looks and its event bindings are in forms/main.ui.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/Chart.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GridControl.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TForm1;
}

class TForm1 : public VclForm {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Status bar.
    TImage* ImageStatus;
    TImage* ImageWav;
    TImage* ImageMP3;
    TLabel* LabWavMP3;
    TLabel* LabRate;
    TLabel* LabBits;
    TLabel* LabStereo;
    TLabel* LabStatus;
    TLabel* LabStatus0;
    TLabel* LabTime;
    TLabel* LabTime0;
    // Charts, made by the chart module on the window's surface, in their frames.
    TImage* ImageScreen1;
    TImage* ImageScreen2;
    TChart* ChartWave = nullptr;
    TChart* ChartStream = nullptr;
    // Control panel.
    TImage* ImageControlRecord;
    TImage* ImageControl;
    TImage* ImageRecord;
    TImage* ImageRestart;
    TImage* ImagePause;
    TImage* ImageStop;
    TImage* ImagePlay;
    TImage* ImageVol;
    TImage* ImagePos;
    TImage* ImageFiles;
    TImage* ImageFolder;
    TLabel* LabFolder;
    TLabel* LabFile;
    // File list.
    TStringGridControl* SGridFiles;
    // Timers and the other components.
    TTimer* TimerRec;
    TTimer* TimerStatus;
    TImageList* ImageList1;
    TImageList* ImageListMenu;
    TColorDialog* ColorDialog1;
    // Main menu MainMenu1.
    TMenuItem* menuFile;
    TMenuItem* menuSelectFolder;
    TMenuItem* menuRecentFolders;
    TMenuItem* menuFolder1;
    TMenuItem* menuFolder2;
    TMenuItem* menuFolder3;
    TMenuItem* menuFolder4;
    TMenuItem* menuRename;
    TMenuItem* menuDelete;
    TMenuItem* menuWav2MP3;
    TMenuItem* menuExit;
    TMenuItem* menuView;
    TMenuItem* menuClipDetect;
    TMenuItem* menuLeftImage;
    TMenuItem* menuRightImage;
    TMenuItem* menuLeftColor;
    TMenuItem* menuRightColor;
    TMenuItem* menuPeakBars;
    TMenuItem* menuPeakLines;
    TMenuItem* menuOptions;
    TMenuItem* menuRecControl;
    TMenuItem* menuRecDevice;  // null once start-up has removed it
    TMenuItem* menuRecSettings;
    TMenuItem* menuHelp;
    TMenuItem* menurHelpContents;
    TMenuItem* menuAbout;
    // The file grid's popup menu PMenu.
    TMenuItem* PMenu;
    TMenuItem* pmenuPlay;
    TMenuItem* pmenuStop;
    TMenuItem* pmenuRename;
    TMenuItem* pmenuDelete;
    TMenuItem* pmenuWav2Mp3;

    // The window's Qt side, for the forms of the dialogs and for tests.
    Ui::TForm1* Form() const { return ui_.get(); }
    // Destroys a menu item and takes it off its menu.
    void DestroyMenuItem(TMenuItem*& item);
    // Whether the session's end has reached the program (EndSession).
    bool SessionEnding() const { return sessionEnding_; }

  public slots:
    // main.cpp: start-up, the two ways out, the layout, minimise and restore.
    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormDestroy(TObject* Sender);
    void FormResize(TObject* Sender);
    void AppMinimize(TObject* Sender);
    void AppRestore(TObject* Sender);
    void menuExitClick(TObject* Sender = nullptr);
    // The session ends (logout, shutdown, a signal to end): the window closes through its close
    // query, which then asks nothing; the recording is stopped and the settings are written.
    void EndSession(TObject* Sender = nullptr);

    // Transport.cpp: the recording timer and the global hot keys; the hot key's id is wParam.
    void TimerRecTimer(TObject* Sender);
    void WMHotKey(std::uintptr_t wParam, std::intptr_t lParam);

    // SkinButtons.cpp: the skin buttons, and the surfaces that put their normal pictures back.
    void ImageControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageControlMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void ImageControlMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageRecordMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageRecordMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                              int Y);
    void ImageRecordMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageRestartMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageRestartMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);
    void ImageRestartMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImagePauseMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImagePauseMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImagePauseMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageStopMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageStopMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageStopMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImagePlayMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImagePlayMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImagePlayMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageFilesMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageFilesMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageFilesMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageStatusMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageScreen1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageScreen2MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ChartWaveMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ChartStreamMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void SGridFilesMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageControlRecordMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    // Playback.cpp: the slider thumbs.
    void ImagePosMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImagePosMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImagePosMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageVolMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageVolMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    // Status.cpp: the status tick, and the format icons and labels of the status bar, which
    // open the recording-format dialog.
    void TimerStatusTimer(TObject* Sender);
    void ImageWavClick(TObject* Sender);
    void ImageMP3Click(TObject* Sender);
    void LabWavMP3Click(TObject* Sender);
    void LabRateClick(TObject* Sender);
    void LabBitsClick(TObject* Sender);
    void LabStereoClick(TObject* Sender);
    // The file grid and its popup menu's Play and Stop (FileGrid.cpp).
    void SGridFilesDrawCell(TObject* Sender, int ACol, int ARow, TRect Rect, unsigned State);
    void SGridFilesSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void SGridFilesMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SGridFilesDblClick(TObject* Sender);
    void SGridFilesClick(TObject* Sender);
    void pmenuPlayClick(TObject* Sender = nullptr);
    void pmenuStopClick(TObject* Sender = nullptr);
    // Rename, delete and convert from the File menu and the popup menu (FileCommands.cpp).
    void menuRenameClick(TObject* Sender = nullptr);
    void menuDeleteClick(TObject* Sender = nullptr);
    void menuWav2MP3Click(TObject* Sender = nullptr);
    void pmenuRenameClick(TObject* Sender = nullptr);
    void pmenuDeleteClick(TObject* Sender = nullptr);
    void pmenuWav2Mp3Click(TObject* Sender = nullptr);

    // MenuCommands.cpp: the main menu, and the folder icon and label above the file grid.
    void menuFileClick(TObject* Sender = nullptr);
    void menuSelectFolderClick(TObject* Sender = nullptr);
    void ImageFolderClick(TObject* Sender);
    void LabFolderClick(TObject* Sender);
    void menuFolder1Click(TObject* Sender = nullptr);
    void menuFolder2Click(TObject* Sender = nullptr);
    void menuFolder3Click(TObject* Sender = nullptr);
    void menuFolder4Click(TObject* Sender = nullptr);
    void menuClipDetectClick(TObject* Sender = nullptr);
    void menuPeakLinesClick(TObject* Sender = nullptr);
    void menuPeakBarsClick(TObject* Sender = nullptr);
    void menuLeftImageClick(TObject* Sender = nullptr);
    void menuRightImageClick(TObject* Sender = nullptr);
    void menuLeftColorClick(TObject* Sender = nullptr);
    void menuRightColorClick(TObject* Sender = nullptr);
    void menuOptionsClick(TObject* Sender = nullptr);
    void menuRecSettingsClick(TObject* Sender = nullptr);
    void menuRecControlClick(TObject* Sender = nullptr);
    void menuRecDeviceClick(TObject* Sender = nullptr);
    void menurHelpContentsClick(TObject* Sender = nullptr);
    void menuAboutClick(TObject* Sender = nullptr);

  protected:
    // Minimising and restoring the window are the application's minimise and restore events.
    void changeEvent(QEvent* event) override;

  private:
    // A component of each kind bound to the widget of that name in the form.
    template <typename T>
    T* Bind(const char* name);
    TMenuItem* BindMenu(const char* name, const TImageList* images = nullptr);
    void CreateIcons();

    std::unique_ptr<Ui::TForm1> ui_;
    std::vector<std::unique_ptr<TObject>> components_;
    std::vector<std::unique_ptr<TMenuItem>> menuItems_;
    std::vector<std::unique_ptr<TImageList>> imageLists_;
    std::vector<std::unique_ptr<TBitmap>> icons_;
    TColorDialog colorDialog_;
    // The session is ending: the close query asks nothing.
    bool sessionEnding_ = false;
};

extern TForm1* Form1;

// --- main.cpp ---

// The application's title, shown while the window is not minimised.
inline constexpr const char* kApplicationTitle = "Zembrel";

// Start-up services.
std::int32_t GetWindowsMajorVersion();
std::string GetSpecialFolder(std::uint16_t folderId);
void InitRecordingDevice();

// The layout: the file list shown or hidden, and the window's height with it.
void LayoutFileList();
void ToggleFileList();

// The format labels of the status bar, and the scales of the slider thumbs.
void ShowFormatLabels();
void SetSliderScales();

// The window titles of the system mixers closed on the way out.
extern const std::vector<std::string> kCloseQueryMixerTitles;
extern const std::vector<std::string> kExitMixerTitles;
// Asks: "The settings could not be saved ..." after a failed write at exit; true to quit anyway.
bool QuitWithoutSettings(const std::exception& error);

// --- SkinButtons.cpp ---

// The normal pictures back on every skin button and on both slider thumbs.
void ResetSkinButtons();
// Runs the system recording mixer, or the sound control panel when the mixer does not start.
void StartRecordingMixer();

// --- RecSettings.cpp ---

// The recording-format dialog, shown modally unless a recording runs.
void ShowRecSettings();
