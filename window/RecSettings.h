// TFormRecSettings, the recording-format dialog: its WAV page sets the rate, channels and bits of
// a WAV recording, its MP3 page the bit rate, channel mode, flags and variable bit rate. It has
// no cancel: every close stores both pages into the recording settings, and the page shown at
// the close decides whether recordings are WAV or MP3. A rate of 48000 or 96000 Hz is kept only
// when wave-input device 0 reports that format.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclForm.h"

namespace Ui {
class TFormRecSettings;
}

class TFormRecSettings : public VclDialog {
    Q_OBJECT
  public:
    explicit TFormRecSettings(QWidget* parent = nullptr);
    ~TFormRecSettings() override;

    TBitBtn* BitBtnOK;
    TPageControl* PControlFormat;
    TTabSheet* TSheetWav;
    TLabel* LabWavSpsIn;
    TImage* ImageWAV;
    TLabel* LabWavChannel;
    TLabel* LabWavBits;
    TComboBox* CBoxWavSpsIn;
    TComboBox* CBoxWavChannel;
    TComboBox* CBoxWavBits;
    TTabSheet* TSheetMP3;
    TLabel* LabMP3BitRate;
    TLabel* LabMP3Mode;
    TImage* ImageMP3;
    TComboBox* CBoxMP3BitRate;
    TComboBox* CBoxMP3Mode;
    TCheckBox* ChBoxOriginal;
    TCheckBox* ChBoxPrivate;
    TGroupBox* GBoxVBR;
    TLabel* LabMinBRate;
    TLabel* LabMaxBRate;
    TLabel* LabVBRQuality;
    TLabel* LabBest;
    TLabel* LabWorst;
    TCheckBox* ChBoxEnableVBR;
    TComboBox* CBoxMinBRate;
    TComboBox* CBoxMaxBRate;
    TTrackBar* TBarVBRQuality;
    TCheckBox* ChBoxCopyright;

  public slots:
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void PControlFormatChange(TObject* Sender);
    void FormClose(TObject* Sender);
    void BitBtnOKClick(TObject* Sender);

  private:
    template <typename T>
    T* Bind(const char* name);
    std::unique_ptr<Ui::TFormRecSettings> ui_;
    std::vector<std::unique_ptr<TControl>> components_;
};

extern TFormRecSettings* FormRecSettings;

// While the dialog is open no recording starts (the hot keys act inside it): its page change and
// its close write the format a running recording is captured, written and analysed with.
bool RecordingFormatDialogOpen();

// The message of a close that refuses 48000 or 96000 Hz.
inline constexpr const char* kUnsupportedFormatMessage = "Unsupported Format!";
