#include "window/RecSettings.h"

#include <QIcon>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winmm/mmsystem.h"
#include "ui_RecSettings.h"
#include "window/main.h"

TFormRecSettings* FormRecSettings = nullptr;

namespace {

// The items of the lists, by position: the rates of the WAV page, and the fourteen bit rates
// (kbps) of the MP3 page's three lists.
constexpr std::int32_t kMp3BitRates[] = {32,  40,  48,  56,  64,  80,  96,
                                         112, 128, 160, 192, 224, 256, 320};
constexpr std::int32_t kRates[] = {96000, 48000, 44100, 22050, 11025};
constexpr std::int32_t kBitRateItemCount = std::size(kMp3BitRates);
constexpr std::int32_t kLastBitRateItem = kBitRateItemCount - 1;

// The format bit of a rate's row for the bits and channels: 8-bit mono, 8-bit stereo, 16-bit
// mono, 16-bit stereo.
DWORD FormatBit(std::int32_t rate, std::uint16_t bits, std::uint16_t channels) {
    const DWORD row48[] = {WAVE_FORMAT_48M08, WAVE_FORMAT_48S08, WAVE_FORMAT_48M16,
                           WAVE_FORMAT_48S16};
    const DWORD row96[] = {WAVE_FORMAT_96M08, WAVE_FORMAT_96S08, WAVE_FORMAT_96M16,
                           WAVE_FORMAT_96S16};
    const int column = (bits == 16 ? 2 : 0) + (channels == 2 ? 1 : 0);
    return rate == 96000 ? row96[column] : row48[column];
}

// The item whose number equals the rate, or -1.
std::int32_t BitRateItem(std::int32_t bitRate) {
    const auto* it = std::find(std::begin(kMp3BitRates), std::end(kMp3BitRates), bitRate);
    return it == std::end(kMp3BitRates) ? -1
                                        : static_cast<std::int32_t>(it - std::begin(kMp3BitRates));
}

// The number of the chosen item of a bit-rate list; the lists always have one chosen.
std::int32_t ChosenBitRate(const TComboBox* box) {
    const std::int32_t item = std::clamp(box->ItemIndex(), 0, kLastBitRateItem);
    return kMp3BitRates[item];
}

// The item that stands for a bit rate: the one equal to it, else the nearest (the lower on a
// tie).
std::int32_t NearestBitRateItem(std::int32_t bitRate) {
    std::int32_t best = 0;
    for (std::int32_t i = 1; i < kBitRateItemCount; ++i) {
        // Strictly nearer only: on a tie the lower item, met first, stays.
        if (std::abs(static_cast<std::int64_t>(kMp3BitRates[i]) - bitRate) <
            std::abs(static_cast<std::int64_t>(kMp3BitRates[best]) - bitRate)) {
            best = i;
        }
    }
    return best;
}

}  // namespace

template <typename T>
T* TFormRecSettings::Bind(const char* name) {
    auto* widget = findChild<QWidget*>(name);
    components_.push_back(std::make_unique<T>(widget));
    return static_cast<T*>(components_.back().get());
}

TFormRecSettings::TFormRecSettings(QWidget* parent)
    : VclDialog(parent), ui_(std::make_unique<Ui::TFormRecSettings>()) {
    ui_->setupUi(this);
    SetSingleBorder();
    setWindowIcon(QIcon(QStringLiteral(":/skin/icon_program_16.png")));
    BindForm();
    BitBtnOK = Bind<TBitBtn>("BitBtnOK");
    PControlFormat = Bind<TPageControl>("PControlFormat");
    TSheetWav = Bind<TTabSheet>("TSheetWav");
    LabWavSpsIn = Bind<TLabel>("LabWavSpsIn");
    ImageWAV = Bind<TImage>("ImageWAV");
    LabWavChannel = Bind<TLabel>("LabWavChannel");
    LabWavBits = Bind<TLabel>("LabWavBits");
    CBoxWavSpsIn = Bind<TComboBox>("CBoxWavSpsIn");
    CBoxWavChannel = Bind<TComboBox>("CBoxWavChannel");
    CBoxWavBits = Bind<TComboBox>("CBoxWavBits");
    TSheetMP3 = Bind<TTabSheet>("TSheetMP3");
    LabMP3BitRate = Bind<TLabel>("LabMP3BitRate");
    LabMP3Mode = Bind<TLabel>("LabMP3Mode");
    ImageMP3 = Bind<TImage>("ImageMP3");
    CBoxMP3BitRate = Bind<TComboBox>("CBoxMP3BitRate");
    CBoxMP3Mode = Bind<TComboBox>("CBoxMP3Mode");
    ChBoxOriginal = Bind<TCheckBox>("ChBoxOriginal");
    ChBoxPrivate = Bind<TCheckBox>("ChBoxPrivate");
    GBoxVBR = Bind<TGroupBox>("GBoxVBR");
    LabMinBRate = Bind<TLabel>("LabMinBRate");
    LabMaxBRate = Bind<TLabel>("LabMaxBRate");
    LabVBRQuality = Bind<TLabel>("LabVBRQuality");
    LabBest = Bind<TLabel>("LabBest");
    LabWorst = Bind<TLabel>("LabWorst");
    ChBoxEnableVBR = Bind<TCheckBox>("ChBoxEnableVBR");
    CBoxMinBRate = Bind<TComboBox>("CBoxMinBRate");
    CBoxMaxBRate = Bind<TComboBox>("CBoxMaxBRate");
    TBarVBRQuality = Bind<TTrackBar>("TBarVBRQuality");
    ChBoxCopyright = Bind<TCheckBox>("ChBoxCopyright");
    PControlFormat->AddPage(TSheetWav);
    PControlFormat->AddPage(TSheetMP3);
    PControlFormat->SetActivePage(TSheetWav);
    FormRecSettings = this;
    CreateForm();
}

TFormRecSettings::~TFormRecSettings() {
    DestroyForm();
    if (FormRecSettings == this) FormRecSettings = nullptr;
}

void TFormRecSettings::FormCreate(TObject*) {
    CBoxWavSpsIn->SetItemIndex(0);
    CBoxWavChannel->SetItemIndex(0);
    CBoxWavBits->SetItemIndex(0);
    CBoxMP3BitRate->SetItemIndex(8);
    CBoxMP3Mode->SetItemIndex(0);
    CBoxMinBRate->SetItemIndex(0);
    CBoxMaxBRate->SetItemIndex(kLastBitRateItem);
}

void TFormRecSettings::FormShow(TObject*) {
    // The chosen format's tab in capitals; with both flags the MP3 page wins.
    if (Settings.Wav) {
        PControlFormat->SetActivePage(TSheetWav);
        TSheetWav->SetCaption("WAV");
        TSheetMP3->SetCaption("mp3");
    }
    if (Settings.MP3) {
        PControlFormat->SetActivePage(TSheetMP3);
        TSheetWav->SetCaption("wav");
        TSheetMP3->SetCaption("MP3");
    }

    // A rate that is none of the items leaves the box as it was.
    const auto* rate = std::find(std::begin(kRates), std::end(kRates), Settings.SamplesPerSecond);
    if (rate != std::end(kRates)) {
        CBoxWavSpsIn->SetItemIndex(static_cast<std::int32_t>(rate - std::begin(kRates)));
    }
    CBoxWavChannel->SetItemIndex(Settings.Channels == 1 ? 1 : 0);
    CBoxWavBits->SetItemIndex(Settings.BitsPerSample == 8 ? 1 : 0);
    // Closing stores the chosen item's number, so the box always shows one: the nearest.
    CBoxMP3BitRate->SetItemIndex(NearestBitRateItem(Settings.BitRate));
    switch (Settings.Mode) {
        case 0:
            CBoxMP3Mode->SetItemIndex(0);
            break;
        case 1:
            CBoxMP3Mode->SetItemIndex(1);
            break;
        case 3:
            CBoxMP3Mode->SetItemIndex(2);
            break;
        default:
            break;  // dual channels has no item
    }
    const std::int32_t lowest = BitRateItem(Settings.MinBitRate);
    CBoxMinBRate->SetItemIndex(lowest >= 0 ? lowest : 0);
    const std::int32_t highest = BitRateItem(Settings.MaxBitRate);
    CBoxMaxBRate->SetItemIndex(highest >= 0 ? highest : kLastBitRateItem);
    TBarVBRQuality->SetPosition(Settings.VBRQuality);
    ChBoxEnableVBR->SetChecked(Settings.VBR != 0);
    ChBoxCopyright->SetChecked(Settings.Copyright != 0);
    ChBoxOriginal->SetChecked(Settings.Original != 0);
    ChBoxPrivate->SetChecked(Settings.Private != 0);
}

void TFormRecSettings::PControlFormatChange(TObject*) {
    if (PControlFormat->ActivePage() == TSheetWav) {
        Settings.Wav = true;
        Settings.MP3 = false;
        TSheetWav->SetCaption("WAV");
        TSheetMP3->SetCaption("mp3");
    } else if (PControlFormat->ActivePage() == TSheetMP3) {
        Settings.Wav = false;
        Settings.MP3 = true;
        TSheetWav->SetCaption("wav");
        TSheetMP3->SetCaption("MP3");
    }
}

void TFormRecSettings::FormClose(TObject*) {
    // A failed read keeps what the record held before.
    waveInGetDevCapsA(0, &Capture.DeviceCaps[1], kWaveInCapsSize);

    if (PControlFormat->ActivePage() == TSheetWav) {
        Settings.Wav = true;
        Settings.MP3 = false;
    } else if (PControlFormat->ActivePage() == TSheetMP3) {
        Settings.Wav = false;
        Settings.MP3 = true;
    }

    // Both pages are stored, whichever is shown. The bits and channels are set before the rate
    // is tested, so exactly one format bit is tested and the message shows at most once.
    Settings.SamplesPerSecond = 44100;
    Settings.Channels = CBoxWavChannel->ItemIndex() == 1 ? 1 : 2;
    Settings.BitsPerSample = CBoxWavBits->ItemIndex() == 1 ? 8 : 16;
    const std::int32_t rateItem = CBoxWavSpsIn->ItemIndex();
    if (rateItem >= 0 && rateItem < static_cast<std::int32_t>(std::size(kRates))) {
        Settings.SamplesPerSecond = kRates[rateItem];
    }
    if (Settings.SamplesPerSecond == 96000 || Settings.SamplesPerSecond == 48000) {
        const DWORD bit =
            FormatBit(Settings.SamplesPerSecond, Settings.BitsPerSample, Settings.Channels);
        if ((Capture.DeviceCaps[1].dwFormats & bit) == 0) {
            ShowMessage(kUnsupportedFormatMessage);
            Settings.SamplesPerSecond = 44100;
        }
    }

    Settings.BitRate = ChosenBitRate(CBoxMP3BitRate);
    switch (CBoxMP3Mode->ItemIndex()) {
        case 1:
            Settings.Mode = 1;
            break;
        case 2:
            Settings.Mode = 3;
            break;
        default:
            Settings.Mode = 0;
            break;
    }
    Settings.VBR = ChBoxEnableVBR->Checked() ? -1 : 0;
    // The lowest and highest rates are stored as chosen, not compared.
    Settings.MinBitRate = ChosenBitRate(CBoxMinBRate);
    Settings.MaxBitRate = ChosenBitRate(CBoxMaxBRate);
    Settings.VBRQuality = TBarVBRQuality->Position();
    Settings.Copyright = ChBoxCopyright->Checked() ? -1 : 0;
    Settings.Original = ChBoxOriginal->Checked() ? -1 : 0;
    Settings.Private = ChBoxPrivate->Checked() ? -1 : 0;
}

void TFormRecSettings::BitBtnOKClick(TObject*) {
    Close();
}

bool RecordingFormatDialogOpen() {
    return FormRecSettings != nullptr && FormRecSettings->isVisible();
}

void ShowRecSettings() {
    if (!Transport.Recording && FormRecSettings != nullptr) FormRecSettings->ShowModal();
}
