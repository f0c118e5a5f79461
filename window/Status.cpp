#include "window/Status.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Graph.h"
#include "engine/MP3Record.h"
#include "engine/Processing.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/bass/bass.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/Windows.h"
#include "platform/winmm/mmsystem.h"
#include "window/Images.h"
#include "window/Transport.h"
#include "window/main.h"

StatusSystemCalls StatusSystem;

namespace {

constexpr TColor kShadowLight = RGB(192, 192, 192);
constexpr TColor kShadowDark = RGB(160, 160, 160);
constexpr TColor kMonitoringColor = RGB(80, 80, 200);
constexpr TColor kRecordingColor = RGB(200, 80, 80);
constexpr TColor kPlayingColor = RGB(80, 150, 100);
constexpr TColor kPlayingFileLight = RGB(0, 128, 0);
constexpr TColor kPlayingFileDark = RGB(0, 80, 0);
constexpr TColor kRecordingFileLight = RGB(255, 0, 0);
constexpr TColor kRecordingFileDark = RGB(150, 0, 0);

// OpenMonitor reports a refused device, or one that fails to open, in a message box, and the
// ticks go on while it is shown. The tick opens monitoring again only once the box is closed,
// and tries a device that failed once only after device 0 has changed or gone and come back,
// so that the message does not come back every half second.
bool monitorOpenUnderWay = false;

// While a recording is ended for its lost device (the stop's own messages and the message that
// the device has gone let ticks run), the ticks under it neither end it again nor watch device 0;
// the watch goes on, with a restart if device 0 has changed, once the message is closed.
bool deviceGoneEndUnderWay = false;

bool WindowExists(const std::string& title) {
    if (StatusSystem.WindowExists) return StatusSystem.WindowExists(title);
    return FindWindowA(nullptr, title.c_str()) != nullptr;
}

std::string Device0Name() {
    WAVEINCAPSA& caps = Capture.DeviceCaps[1];
    waveInGetDevCapsA(0, &caps, kWaveInCapsSize);
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

std::int32_t ThumbLeft(double value, float scale, std::int32_t origin) {
    return RoundEven(value / static_cast<double>(scale)) + origin;
}

void OpenMonitorFromTick() {
    if (Capture.DeviceOpen || monitorOpenUnderWay) return;
    if (!Window.FailedMonitorDevice.empty() && Window.FailedMonitorDevice == Capture.DeviceName)
        return;
    monitorOpenUnderWay = true;
    const std::string name = Capture.DeviceName;
    OpenMonitor();
    monitorOpenUnderWay = false;
    if (!Capture.DeviceOpen) Window.FailedMonitorDevice = name;
}

// The last device, or the recording's own, went away under a running recording: it ends here as
// a stop would end it, with everything captured up to now in its file, and the device is closed.
// Monitoring comes back on device 0 as it stands once the message is closed.
void EndRecordingWithoutDevice() {
    deviceGoneEndUnderWay = true;
    const std::string title = Selection.CurrentFileTitle;
    // Monitoring, beside an MP3 recording on the same device, goes with it.
    if (Mp3Encoder.LameUser == Mp3EncoderUser::Recording) {
        StopMp3Recording();
        CloseCaptureDevice();
        if (Mp3RecordWindow.RecordingEnded) Mp3RecordWindow.RecordingEnded();
    } else {
        StopWavRecording();
        CloseCaptureDevice();
        if (WRecordWindow.RecordingEnded) WRecordWindow.RecordingEnded();
    }
    Transport.Recording = false;
    Transport.Paused = false;
    ShowMessage("The recording device has gone. The recording has been stopped; " + title +
                " keeps what was recorded.");
    deviceGoneEndUnderWay = false;
    if (!Transport.ExitUnderWay && waveInGetNumDevs() >= 1) OpenMonitorFromTick();
}

// The recording's own device went away (its source removed, its stream ended by the server) or
// has delivered nothing for seconds, whichever devices remain. A start or a stop under way (both
// let messages run) is left to finish; the next tick looks again.
void EndRecordingWhoseInputIsLost() {
    if (!Transport.Recording || deviceGoneEndUnderWay) return;
    if (RecordingStartUnderWay() || RecordingStopUnderWay()) return;
    if (RecordingInputLost()) EndRecordingWithoutDevice();
}

// Device 0 changed from Windows 6 on: the program starts itself again. This instance lets go of
// its hot keys before the new one starts, so that the new one can take F5, F7 and F9.
void RestartProgram() {
    Form1->TimerStatus->SetEnabled(false);
    // The message lets messages run; the program is on its way out and records nothing more.
    Transport.ExitUnderWay = true;
    ShowMessage(kRestartMessage);
    Application->Terminate();
    const HWND handle = WindowHandle(Form1);
    UnregisterHotKey(handle, kHotKeyRecord);
    UnregisterHotKey(handle, kHotKeyPause);
    UnregisterHotKey(handle, kHotKeyStop);
    // The session ended while the message was shown: the program ends and starts nothing.
    if (Form1->SessionEnding()) return;
    // The program itself by its own path, never through a search path.
    const bool started = !ExecutablePath().empty() && WinExec("zembrelapp.exe", SW_SHOWNORMAL) > 31;
    if (!started) ShowMessage("The program could not be started again. Please start it yourself.");
}

// Before Windows 6: the first active recording input, and monitoring moved to a changed device.
// Returns the input setting read for the volume thumb.
DWORD WatchDeviceBeforeVista() {
    auto& w = Window;
    w.InputIndex = 0;
    for (;;) {
        const DWORD flags = BASS_RecordGetInput(w.InputIndex);
        if (flags == kBassFailed || (flags & BASS_INPUT_OFF) == 0) break;
        ++w.InputIndex;
    }
    const DWORD input = BASS_RecordGetInput(w.InputIndex);
    Capture.DeviceName = Device0Name();
    if (Capture.DeviceName != w.LastDeviceName && !Transport.Recording && !Transport.ExitUnderWay) {
        w.LastDeviceName = Capture.DeviceName;
        CloseCaptureDevice();
        BASS_RecordFree();
        Application->ProcessMessages();
        ClearWaveform();
        ClearLevelHistory();
        OpenMonitor();
        const std::int32_t n = FindCaptureDevice(w.LastDeviceName);
        BASS_RecordSetDevice(static_cast<DWORD>(n));
        BASS_RecordInit(n);
    }
    const char* name = BASS_RecordGetInputName(w.InputIndex);
    w.InputCaption = std::string(name != nullptr ? name : "") + " (" + Capture.DeviceName + ")";
    return input;
}

// From Windows 6 on. Returns whether an input setting was read, and the setting.
bool WatchDeviceFromVista(DWORD& input) {
    auto& w = Window;
    if (waveInGetNumDevs() == 0) {
        if (Transport.Recording) EndRecordingWithoutDevice();
        CloseCaptureDevice();
        BASS_RecordFree();
        w.InputCaption.clear();
        Window.FailedMonitorDevice.clear();
        Application->ProcessMessages();
        ClearWaveform();
        ClearLevelHistory();
        return false;
    }
    Capture.DeviceName = Device0Name();
    w.InputCaption = Capture.DeviceName;
    input = BASS_RecordGetInput(0);
    if (Capture.DeviceName != Window.FailedMonitorDevice) Window.FailedMonitorDevice.clear();
    const bool changed = Capture.DeviceName != w.LastDeviceName;
    // An exit or a restart under way has closed the device for good: the capture ring is
    // released behind it, so no tick opens, sets up or restarts anything any more.
    if (Transport.ExitUnderWay) return true;
    // A device that appears when none was set up at start-up is opened by InitRecordingDevice.
    if (!(changed && w.LastDeviceName.empty())) OpenMonitorFromTick();
    if (changed && !w.LastDeviceName.empty() && !Transport.Recording && !WindowExists("Sound")) {
        RestartProgram();
    }
    if (changed && w.LastDeviceName.empty()) InitRecordingDevice();
    return true;
}

std::string TimeOrStopText() {
    std::string title = "Monitoring";
    if (Transport.Playing) title = "Playing";
    if (Transport.Recording) title = Window.ElapsedText + " Stop-F9";
    if (Transport.Paused) title = "Pause";
    return title;
}

}  // namespace

void UpdateStatus() {
    TForm1* f = Form1;
    if (f == nullptr) return;
    auto& t = Transport;
    auto& w = Window;

    // 1. The task-bar text: the state while minimised.
    Application->SetTitle(t.Minimized ? TimeOrStopText() : kApplicationTitle);

    // 2. Idle reset.
    if (!t.Playing && !t.Recording) {
        Selection.CurrentFileTitle.clear();
        f->LabTime->SetCaption("00:00:00");
        f->LabTime0->SetCaption("00:00:00");
    }

    // 3. The position thumb at rest.
    if (!t.Playing || t.Recording) f->ImagePos->SetLeft(Slider.PosSliderOrigin);

    // 4. and 5. The playback position, and the end of a playback.
    const DWORD active = BASS_ChannelIsActive(Playback.PlayStream);
    if (active == BASS_ACTIVE_PLAYING) {
        Playback.PlayPosition =
            static_cast<std::uint32_t>(BASS_ChannelGetPosition(Playback.PlayStream));
        // While a drag holds a target the thumb stays where the drag put it.
        if (Slider.SeekTarget == 0) {
            f->ImagePos->SetLeft(
                ThumbLeft(Playback.PlayPosition, Slider.PosScale, Slider.PosSliderOrigin));
        }
        Playback.PositionSeconds =
            BASS_ChannelBytes2Seconds(Playback.PlayStream, Playback.PlayPosition);
        t.ShownElapsedMs = RoundEven(Playback.PositionSeconds * 1000);
        ShowElapsedTime();
    }
    if (active == BASS_ACTIVE_STOPPED) {
        BASS_StreamFree(Playback.PlayStream);
        if (t.Playing) {
            t.Playing = false;
            if (Form2 != nullptr) f->ImageVol->Picture()->Assign(Form2->ImageHRec1->Picture());
        }
    }

    // 6. and 7. The watch on device 0, after the end of a recording whose device has gone.
    EndRecordingWhoseInputIsLost();
    bool haveInput = false;
    DWORD input = kBassFailed;
    // A tick under the end of such a recording leaves the watch alone.
    if (!deviceGoneEndUnderWay) {
        if (!w.VistaOrLater) {
            if (waveInGetNumDevs() >= 1) {
                input = WatchDeviceBeforeVista();
                haveInput = true;
            }
        } else {
            haveInput = WatchDeviceFromVista(input);
        }
    }

    // 8. The volume thumb: the output volume while a file plays, else the input's level.
    if (t.Playing) {
        f->ImageVol->SetLeft(ThumbLeft(BASS_GetVolume(), Slider.VolScale, Slider.VolSliderOrigin));
    } else if (haveInput && input != kBassFailed) {
        f->ImageVol->SetLeft(ThumbLeft(input & 0xFFFF, Slider.VolScale, Slider.VolSliderOrigin));
    }

    // 9. The status word; its shadow blinks.
    f->LabStatus0->Font().SetColor(w.BlinkPhase ? kShadowLight : kShadowDark);
    TColor wordColor = kMonitoringColor;
    w.StatusText = "Monitoring";
    if (t.Recording) {
        w.StatusText = "Recording";
        wordColor = kRecordingColor;
    }
    if (t.Playing) {
        w.StatusText = "Playing";
        wordColor = kPlayingColor;
    }
    if (t.Paused) w.StatusText = "Pause";
    f->LabStatus->Font().SetColor(wordColor);
    f->LabStatus->SetCaption(w.StatusText);
    f->LabStatus0->SetCaption(w.StatusText);

    // 10. The folder and file line; the file name right behind the folder's text.
    const std::string folderText = Folders.CurrentFolder + " \\ ";
    f->LabFolder->SetCaption(Folders.CurrentFolder);
    f->LabFile->SetCaption("");
    if (t.Playing || t.Recording) {
        f->LabFolder->SetCaption(folderText);
        f->LabFile->SetCaption(Selection.CurrentFileTitle);
    }
    f->LabFile->SetLeft(f->LabFolder->Left() + f->Canvas().TextWidth(folderText));

    // 11. The file name blinks.
    if (t.Playing) {
        f->LabFile->Font().SetColor(w.BlinkPhase ? kPlayingFileLight : kPlayingFileDark);
    }
    if (t.Recording) {
        f->LabFile->Font().SetColor(w.BlinkPhase ? kRecordingFileLight : kRecordingFileDark);
    }

    // 12. The window caption.
    std::string caption = "Zembrel - " + w.InputCaption;
    if (t.Recording) caption = "Zembrel - " + Selection.CurrentFileTitle;
    if (t.Playing) {
        caption = "Zembrel - " + Selection.CurrentFileTitle + "   " + Playback.DurationText;
    }
    f->SetCaption(caption);

    // 13.
    w.BlinkPhase = !w.BlinkPhase;
}

void TForm1::TimerStatusTimer(TObject*) {
    UpdateStatus();
}

// --- The format icons and labels: each opens the recording-format dialog ---

void TForm1::ImageWavClick(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::ImageMP3Click(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::LabWavMP3Click(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::LabRateClick(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::LabBitsClick(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}

void TForm1::LabStereoClick(TObject*) {
    ShowRecSettings();
    ShowFormatLabels();
}
