// The recording-format dialog: the settings into the controls at each opening, the controls into
// the settings at every close (OK or the close box), the device's format bits deciding 48000 and
// 96000 Hz, and the status bar's format icons and labels opening it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>
#include <string>

#include "tests/window/dialogs/fixture.h"

namespace playback_test {
namespace {

// The stored settings in one line: format, rate, bits, channels | bit rate, mode, VBR, lowest
// and highest rates, quality, copyright, original, private.
std::string Stored() {
    const RecordingSettings& s = Settings;
    // With both flags set this begins with "WAVMP3", so a close that left both on would fail the
    // comparison. The last three flags are printed without separators: three times -1 reads
    // "-1-1-1".
    return std::string(s.Wav ? "WAV" : "") + (s.MP3 ? "MP3" : "") + " " +
           std::to_string(s.SamplesPerSecond) + " " + std::to_string(s.BitsPerSample) + " " +
           std::to_string(s.Channels) + " | " + std::to_string(s.BitRate) + " m" +
           std::to_string(s.Mode) + " vbr" + std::to_string(s.VBR) + " " +
           std::to_string(s.MinBitRate) + "-" + std::to_string(s.MaxBitRate) + " q" +
           std::to_string(s.VBRQuality) + " " + std::to_string(s.Copyright) +
           std::to_string(s.Original) + std::to_string(s.Private);
}

// WAV 44100 Hz 16-bit stereo; MP3 128 kbps joint stereo, VBR off, 32 to 320 at quality 5.
void BaseSettings() {
    // Sets every field that Stored prints, so a case starts the same whatever the one before it
    // stored.
    Settings.Wav = true;
    Settings.MP3 = false;
    Settings.SamplesPerSecond = 44100;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    Settings.BitRate = 128;
    Settings.Mode = 1;
    Settings.VBR = 0;
    Settings.MinBitRate = 32;
    Settings.MaxBitRate = 320;
    Settings.VBRQuality = 5;
    Settings.Copyright = 0;
    Settings.Original = 0;
    Settings.Private = 0;
}

class RecSettings : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The dialog is made once per test, so its controls carry over from one opening to the
        // next. Some tests below depend on that.
        CreateForms();
        BaseSettings();
    }
    // Opens the dialog as the program does, runs act inside it, then closes it by OK or by its
    // close box.
    void Open(const std::function<void(TFormRecSettings*)>& act = nullptr, bool closeBox = false) {
        RunModal(recSettings, ShowRecSettings, [&] {
            // The controls already hold the settings here and nothing has been stored by the close
            // yet. Checks inside act therefore see what the dialog shows, and checks after Open
            // see what it stored.
            if (act) act(recSettings);
            if (closeBox) {
                recSettings->close();
            } else {
                Click(recSettings->BitBtnOK);
            }
            // Checked here because RunModal closes a dialog that is still open, which would hide
            // an OK button or close box that did nothing.
            EXPECT_FALSE(recSettings->isVisible());
        });
    }
    // The user picks an item of a list, or a page.
    static void Choose(TComboBox* box, int item) {
        auto* c = static_cast<QComboBox*>(box->Widget());
        c->setCurrentIndex(item);
        // Qt emits activated only when the user picks an item, not for setCurrentIndex, so it is
        // sent by hand for handlers connected to it.
        emit c->activated(item);
    }
    static void ChoosePage(TFormRecSettings* f, TTabSheet* page) {
        // Unlike the lists this needs no extra signal: QTabWidget emits currentChanged for a
        // change made in code too, though not when the page is already in front.
        static_cast<QTabWidget*>(f->PControlFormat->Widget())->setCurrentWidget(page->Widget());
    }
    // Counts over all messages kept so far; a test that wants the number for one opening has to
    // clear them first.
    int Unsupported() const {
        return static_cast<int>(
            std::count(messages.begin(), messages.end(), std::string(kUnsupportedFormatMessage)));
    }
};

TEST_F(RecSettings, StartUpItemsAndUnchangedCloseStoresTheSameSettings) {
    EXPECT_EQ(
        recSettings->CBoxWavSpsIn->Items(),
        (std::vector<std::string>{"96000 Hz", "48000 Hz", "44100 Hz", "22050 Hz ", "11025 Hz "}));
    EXPECT_EQ(recSettings->CBoxWavBits->Items(), (std::vector<std::string>{"16位", "8  bit"}));
    EXPECT_EQ(recSettings->CBoxMP3BitRate->ItemIndex(), 8);
    EXPECT_EQ(recSettings->CBoxMaxBRate->ItemIndex(), 13);
    // Drop-down lists: nothing can be typed into them.
    for (TComboBox* box :
         {recSettings->CBoxWavSpsIn, recSettings->CBoxWavChannel, recSettings->CBoxWavBits,
          recSettings->CBoxMP3BitRate, recSettings->CBoxMP3Mode, recSettings->CBoxMinBRate,
          recSettings->CBoxMaxBRate}) {
        EXPECT_FALSE(static_cast<QComboBox*>(box->Widget())->isEditable());
    }
    // The string is taken before the opening, so any control that does not give back the value it
    // was filled with shows up as a difference.
    const std::string before = Stored();
    Open();
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(messages.empty());
}

// One opening from the settings given, the device's format bits and what the user does; what
// is stored after the close and how often "Unsupported Format!" showed.
struct CloseCase {
    const char* name;
    // Applied on top of BaseSettings; null leaves those as they are.
    std::function<void()> settings;
    // The format bits the virtual device reports during this case.
    DWORD formats;
    // Null closes the dialog without touching a control.
    std::function<void(TFormRecSettings*)> act;
    bool closeBox;
    const char* stored;
    int unsupported;
};

TEST_F(RecSettings, CloseStoresBothPagesAndRefusesRatesTheDeviceLacks) {
    using F = TFormRecSettings;
    const DWORD all = kAllFormats;
    // All other bits stay set, so a refusal can only come from the one for 48000 Hz, 16-bit
    // stereo.
    const DWORD no48S16 = all & ~WAVE_FORMAT_48S16;
    const auto set = [](std::int32_t rate, std::uint16_t bits, std::uint16_t channels) {
        // Captured by value because the returned function runs later in the loop, when the
        // parameters of set are gone.
        return [=] {
            Settings.SamplesPerSecond = rate;
            Settings.BitsPerSample = bits;
            Settings.Channels = channels;
        };
    };
    const CloseCase cases[] = {
        {"48000 16-bit stereo without its bit", set(48000, 16, 2), no48S16, nullptr, false,
         "WAV 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 1},
        {"48000 16-bit stereo with its bit", set(48000, 16, 2), all, nullptr, false,
         "WAV 48000 16 2 | 128 m1 vbr0 32-320 q5 000", 0},
        {"the rate test also under the MP3 page",
         [&] {
             set(48000, 16, 2)();
             Settings.Wav = false;
             Settings.MP3 = true;
         },
         no48S16, nullptr, false, "MP3 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 1},
        {"96M08 only: 8-bit mono kept", set(96000, 8, 1), WAVE_FORMAT_96M08, nullptr, false,
         "WAV 96000 8 1 | 128 m1 vbr0 32-320 q5 000", 0},
        {"96M08 only: 8-bit stereo refused", set(96000, 8, 2), WAVE_FORMAT_96M08, nullptr, false,
         "WAV 44100 8 2 | 128 m1 vbr0 32-320 q5 000", 1},
        {"96M08 only: 16-bit mono refused", set(96000, 16, 1), WAVE_FORMAT_96M08, nullptr, false,
         "WAV 44100 16 1 | 128 m1 vbr0 32-320 q5 000", 1},
        {"96M08 only: 16-bit stereo refused", set(96000, 16, 2), WAVE_FORMAT_96M08, nullptr, false,
         "WAV 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 1},
        {"96M08 only: 48000 8-bit mono refused", set(48000, 8, 1), WAVE_FORMAT_96M08, nullptr,
         false, "WAV 44100 8 1 | 128 m1 vbr0 32-320 q5 000", 1},
        {"both flags: the MP3 page wins", [] { Settings.MP3 = true; }, all, nullptr, false,
         "MP3 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 0},
        {"lowest 320 and highest 32 as chosen",
         [] {
             // The two limits are not put in order: a lowest rate above the highest is stored as
             // it stands.
             Settings.MinBitRate = 320;
             Settings.MaxBitRate = 32;
         },
         all, nullptr, false, "WAV 44100 16 2 | 128 m1 vbr0 320-32 q5 000", 0},
        {"lowest and highest off the list: first and last items",
         [] {
             Settings.MinBitRate = 33;
             Settings.MaxBitRate = 1000;
         },
         all, nullptr, false, "WAV 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 0},
        {"quality 15 shows and stores 9", [] { Settings.VBRQuality = 15; }, all, nullptr, false,
         "WAV 44100 16 2 | 128 m1 vbr0 32-320 q9 000", 0},
        {"quality -3 shows and stores 0", [] { Settings.VBRQuality = -3; }, all, nullptr, false,
         "WAV 44100 16 2 | 128 m1 vbr0 32-320 q0 000", 0},
        {"flags other than 0 check their boxes",
         [] {
             // A checked box stores -1 whatever value checked it, so 1 and 7 both come back as -1,
             // while a box left unchecked stores 0.
             Settings.VBR = 1;
             Settings.Copyright = -1;
             Settings.Original = 7;
             Settings.Private = -1;
         },
         all, nullptr, false, "WAV 44100 16 2 | 128 m1 vbr-1 32-320 q5 -1-1-1", 0},
        {"the mono and joint-stereo items by their place", [] { Settings.Mode = 0; }, all,
         [](F* f) {
             // Mode starts at 0 in this case because the base value is already 1; only then does a
             // stored 1 show that the choice was taken.
             Choose(f->CBoxWavChannel, 1);
             Choose(f->CBoxMP3Mode, 1);
         },
         false, "WAV 44100 16 1 | 128 m1 vbr0 32-320 q5 000", 0},
        {"the MP3 mono item stores 3", nullptr, all, [](F* f) { Choose(f->CBoxMP3Mode, 2); }, false,
         "WAV 44100 16 2 | 128 m3 vbr0 32-320 q5 000", 0},
        {"8 bit and 11025 Hz chosen", nullptr, all,
         [](F* f) {
             // The places follow the lists checked in the start-up test: item 1 of the bits is 8
             // bit, item 4 of the rates is 11025 Hz.
             Choose(f->CBoxWavBits, 1);
             Choose(f->CBoxWavSpsIn, 4);
         },
         false, "WAV 11025 8 2 | 128 m1 vbr0 32-320 q5 000", 0},
        {"the MP3 page chosen and closed by the close box", nullptr, all,
         [](F* f) { ChoosePage(f, f->TSheetMP3); }, true,
         "MP3 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 0},
        {"the WAV page chosen and closed by the close box",
         [] {
             // Starts from MP3 so that picking the WAV page is a real change.
             Settings.Wav = false;
             Settings.MP3 = true;
         },
         all, [](F* f) { ChoosePage(f, f->TSheetWav); }, true,
         "WAV 44100 16 2 | 128 m1 vbr0 32-320 q5 000", 0},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes first, then the case's own changes, then the device's bits, all before
        // the opening: the dialog fills its controls from the settings as it opens.
        BaseSettings();
        if (c.settings) c.settings();
        winmm_virtual::SetFormats(device, c.formats);
        messages.clear();
        Open(c.act, c.closeBox);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Unsupported(), c.unsupported);
        // The device was asked again at the close.
        EXPECT_EQ(Capture.DeviceCaps[1].dwFormats, c.formats);
    }
}

TEST_F(RecSettings, RatesAndModesWithoutAnItemKeepTheChoiceOfThePreviousOpening) {
    // The first opening shows the start-up items: 96000 Hz and stereo.
    Settings.SamplesPerSecond = 32000;
    Settings.Mode = 2;
    // A value without an item leaves the list where it was, and the close stores what the list
    // shows. So 32000 Hz comes back as 96000 and mode 2 as 0.
    Open([](TFormRecSettings* f) { EXPECT_EQ(f->CBoxMP3Mode->ItemIndex(), 0); });
    EXPECT_EQ(Settings.SamplesPerSecond, 96000);
    EXPECT_EQ(Settings.Mode, 0);
    // Both values have an item, so this opening moves the lists to items 3 and 1. The next opening
    // can then tell a kept choice from a return to the start-up items.
    Settings.SamplesPerSecond = 22050;
    Settings.Mode = 1;
    Open();
    Settings.SamplesPerSecond = 32000;
    Settings.Mode = 2;
    Open([](TFormRecSettings* f) {
        EXPECT_EQ(f->CBoxWavSpsIn->ItemIndex(), 3);
        EXPECT_EQ(f->CBoxMP3Mode->ItemIndex(), 1);
    });
    // Again 32000 Hz and mode 2 are replaced, this time by the 22050 Hz and mode 1 of the opening
    // before.
    EXPECT_EQ(Settings.SamplesPerSecond, 22050);
    EXPECT_EQ(Settings.Mode, 1);
}

TEST_F(RecSettings, BitRateOffTheListShowsTheNearestItemTheLowerOnATie) {
    struct Case {
        std::int32_t bitRate, shown;
    };
    // 104 lies 8 from both 96 and 112 and gives 96, while 105 is nearer to 112. 288 lies 32 from
    // both 256 and 320 and gives 256. Values beyond the ends take the end item: -5 gives 32 and
    // 1000 gives 320.
    for (const Case c : {Case{64, 64}, Case{100, 96}, Case{36, 32}, Case{104, 96}, Case{105, 112},
                         Case{0, 32}, Case{-5, 32}, Case{1000, 320}, Case{288, 256}}) {
        Settings.BitRate = c.bitRate;
        Open();
        EXPECT_EQ(Settings.BitRate, c.shown) << c.bitRate;
    }
}

TEST_F(RecSettings, TabCaptionsShowTheChosenFormatInCapitals) {
    struct Case {
        bool wav, mp3;
        const char* page;
        const char* wavCaption;
        const char* mp3Caption;
    };
    // With neither flag the page and captions stay as the previous opening left them.
    for (const Case c :
         {Case{true, false, "TSheetWav", "WAV", "mp3"},
          Case{false, true, "TSheetMP3", "wav", "MP3"}, Case{true, true, "TSheetMP3", "wav", "MP3"},
          Case{false, false, "TSheetMP3", "wav", "MP3"}}) {
        // The order of the rows matters: the last one expects the MP3 page only because the row
        // before it left that page in front.
        Settings.Wav = c.wav;
        Settings.MP3 = c.mp3;
        Open([&](TFormRecSettings* f) {
            EXPECT_EQ(f->PControlFormat->ActivePage()->Widget()->objectName().toStdString(),
                      c.page);
            EXPECT_EQ(f->TSheetWav->Caption(), c.wavCaption);
            EXPECT_EQ(f->TSheetMP3->Caption(), c.mp3Caption);
        });
    }
    // Picking a tab sets the flags at once.
    Open([](TFormRecSettings* f) {
        // The loop left the MP3 page in front, so this changes the page. The flags are checked
        // while the dialog is still open, so they cannot come from the store at the close.
        ChoosePage(f, f->TSheetWav);
        EXPECT_TRUE(Settings.Wav);
        EXPECT_FALSE(Settings.MP3);
        EXPECT_EQ(f->TSheetWav->Caption(), "WAV");
        EXPECT_EQ(f->TSheetMP3->Caption(), "mp3");
    });
}

TEST_F(RecSettings, FailedCapabilityReadKeepsWhatTheRecordHeld) {
    Settings.SamplesPerSecond = 48000;
    // This opening reads the device while it is there and fills the record with its format bits.
    Open();
    EXPECT_EQ(Settings.SamplesPerSecond, 48000);
    RemoveDevice();
    // The device can no longer be read, so the rate is judged by the bits of the earlier reading
    // and 48000 Hz still passes.
    Open();
    EXPECT_EQ(Capture.DeviceCaps[1].dwFormats, kAllFormats);
    EXPECT_EQ(Settings.SamplesPerSecond, 48000);
    // No device was ever read: all bits are zero and both high rates are refused.
    Capture.DeviceCaps[1] = WAVEINCAPSA{};
    for (std::int32_t rate : {48000, 96000}) {
        // Set anew in each turn, since the refusal in the turn before stored 44100.
        Settings.SamplesPerSecond = rate;
        messages.clear();
        Open();
        EXPECT_EQ(Settings.SamplesPerSecond, 44100);
        EXPECT_EQ(Unsupported(), 1);
    }
}

TEST_F(RecSettings, FormatIconsAndLabelsOpenTheDialogUnlessRecordingAndRefreshTheLabels) {
    // The MP3 icon is not in this list: it has its turn after the loop, which leaves MP3 as the
    // format shown.
    TControl* const clicked[] = {form1->ImageWav, form1->LabWavMP3, form1->LabRate, form1->LabBits,
                                 form1->LabStereo};
    for (TControl* c : clicked) {
        SCOPED_TRACE(c->Widget()->objectName().toStdString());
        // Each turn ends with MP3, 64 kbps and mono on the labels. Going back to WAV first means
        // the checks after the close pass only if this turn refreshed them.
        BaseSettings();
        ShowFormatLabels();
        RunModal(
            recSettings,
            [&] {
                // The dialog's modal loop runs within these mouse calls: RunModal expects act to
                // have run by the time they return.
                Mouse(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                      c->Widget()->mapToGlobal(QPoint(2, 2)));
                Mouse(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                      c->Widget()->mapToGlobal(QPoint(2, 2)));
            },
            [&] {
                ChoosePage(recSettings, recSettings->TSheetMP3);
                // Places count from 0, and the fifth bit rate is 64 kbps, as the label shows
                // afterwards.
                Choose(recSettings->CBoxMP3BitRate, 4);
                // The WAV channel count stays at 2 here, so the "mono" expected below has to come
                // from the MP3 mode.
                Choose(recSettings->CBoxMP3Mode, 2);
                Click(recSettings->BitBtnOK);
            });
        EXPECT_EQ(form1->LabWavMP3->Caption(), "MP3");
        EXPECT_EQ(form1->LabRate->Caption(), "64 kbps");
        EXPECT_EQ(form1->LabStereo->Caption(), "mono");
        EXPECT_TRUE(form1->ImageMP3->Visible());
    }
    // The MP3 icon, now shown, opens it too; while recording nothing opens.
    bool opened = false;
    // Queued before the click, because the click does not return until the dialog is closed. The
    // close in the timer is what ends that wait.
    QTimer::singleShot(0, recSettings, [&] {
        opened = recSettings->isVisible();
        recSettings->close();
    });
    Mouse(form1->ImageMP3, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
          form1->ImageMP3->Widget()->mapToGlobal(QPoint(2, 2)));
    Mouse(form1->ImageMP3, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
          form1->ImageMP3->Widget()->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(opened);
    // Only the flag is set, nothing is being recorded. It is cleared straight after the click so
    // that the teardown does not meet a recording that never began.
    Transport.Recording = true;
    // The label still reads 64 kbps at this point. The 320 kbps expected at the end shows that the
    // click refreshes the labels even when it opens nothing.
    Settings.BitRate = 320;
    form1->LabRateClick(nullptr);
    Transport.Recording = false;
    EXPECT_FALSE(recSettings->isVisible());
    EXPECT_EQ(Settings.BitRate, 320);
    EXPECT_EQ(form1->LabRate->Caption(), "320 kbps");
}

TEST_F(RecSettings, NoRecordingStartsWhileTheDialogIsOpen) {
    Open([](TFormRecSettings* f) {
        // F5 and the record button run StartRecording inside the modal dialog.
        StartRecording();
        EXPECT_FALSE(Transport.Recording);
        // Tried on both pages, since WAV and MP3 recordings are started by different functions.
        ChoosePage(f, f->TSheetMP3);
        StartRecording();
        EXPECT_FALSE(Transport.Recording);
    });
    EXPECT_TRUE(Settings.MP3);
    // The same call now succeeds, so it was the open dialog that held it back and not the device
    // or the settings. The close stored the MP3 page, hence the .mp3 name.
    StartRecording();
    EXPECT_TRUE(Transport.Recording);
    EXPECT_EQ(Selection.CurrentFile, (folder / "record001.mp3").string());
    // Ends the recording before the teardown deletes the forms.
    StopAll();
}

}  // namespace
}  // namespace playback_test
