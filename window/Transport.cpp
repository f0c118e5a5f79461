#include "window/Transport.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <span>

#include "engine/MP3Record.h"
#include "engine/Processing.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "platform/winmm/mmsystem.h"
#include "window/Images.h"
#include "window/Playback.h"
#include "window/RecSettings.h"
#include "window/main.h"

TransportSystemCalls TransportSystem;

namespace {

// StartRecording and StopRecording let window messages run; a second start that arrives in the
// meantime (F5 again, the record button) must not run, nor a start inside a stop.
bool startUnderWay = false;
bool stopUnderWay = false;

class Underway {
  public:
    explicit Underway(bool& flag) : flag_(flag) { flag_ = true; }
    ~Underway() { flag_ = false; }
    Underway(const Underway&) = delete;
    Underway& operator=(const Underway&) = delete;

  private:
    bool& flag_;
};

std::uint32_t TickNow() {
    return TransportSystem.TickCount ? TransportSystem.TickCount() : GetTickCount();
}

std::uint32_t DriveTypeOf(const std::string& folder) {
    return TransportSystem.DriveType ? TransportSystem.DriveType(folder)
                                     : GetDriveTypeA(folder.c_str());
}

// Any directory entry of that name takes the name, a dangling link included: the recording
// must never write through it or over it.
bool NameTaken(const std::string& path) {
    if (TransportSystem.FileExists) return TransportSystem.FileExists(path);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string InFolder(const std::string& title) {
    const std::string& folder = Folders.CurrentFolder;
    if (!folder.empty() && folder.back() == '/') return folder + title;
    return folder + "/" + title;
}

// The running recording's kind, from the writer that holds it (the format flags alone can both
// be set by a hand-edited settings file).
bool Mp3RecordingRuns() {
    return Transport.Recording && Mp3Encoder.LameUser == Mp3EncoderUser::Recording;
}
bool WavRecordingRuns() {
    return Transport.Recording && !Mp3RecordingRuns();
}

// After a recording: the hourglass while the folder is listed again, the grid refilled.
void ListFolderAgain() {
    Screen->SetCursor(crHourGlass);
    ScanFolder();
    Screen->SetCursor(crDefault);
    SortFileList();
    Window.StatusText.clear();
}

// The MP3 file starts again empty while the encoder and the capture go on. When it cannot be
// created again the recording ends here: nothing is written to a file that is not open.
void RestartMp3File() {
    // What the second handle's ring holds now was captured before the restart.
    DropFullMp3Buffers();
    try {
        // The file is emptied in place, so that it stays held for the recording.
        if (Mp3Capture.Mp3Stream) {
            Mp3Capture.Mp3Stream->Recreate();
        } else {
            Mp3Capture.Mp3Stream =
                std::make_unique<TFileStream>(Selection.CurrentFile, fmCreate | fmShareExclusive);
        }
    } catch (const EStreamError& e) {
        Mp3Capture.Mp3Stream.reset();
        StopMp3Recording();
        ListFolderAgain();
        ShowMessage(std::string(e.what()) + "\rThe recording has been stopped.");
    }
}

}  // namespace

std::string ElapsedTimeText(std::uint32_t ms) {
    const std::uint32_t hours = ms / 3600000;
    const std::uint32_t minutes = (ms - hours * 3600000) / 60000;
    const std::uint32_t seconds = (ms - hours * 3600000 - minutes * 60000) / 1000;
    return TimePart(hours) + ":" + TimePart(minutes) + ":" + TimePart(seconds);
}

void ShowElapsedTime() {
    Window.ElapsedText = ElapsedTimeText(static_cast<std::uint32_t>(Transport.ShownElapsedMs));
    if (Form1 == nullptr) return;
    Form1->LabTime->SetCaption(Window.ElapsedText);
    Form1->LabTime0->SetCaption(Form1->LabTime->Caption());
}

std::string RecordFileTitle(std::int32_t n, const std::string& extension) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "%03d", static_cast<int>(n));
    return "record" + std::string(counter) + extension;
}

bool NextRecordFileName() {
    const std::string extension = RecordsWav() ? ".wav" : ".mp3";
    for (std::int32_t n = kFirstRecordNumber; n <= kLastRecordNumber; ++n) {
        // A WAV and an MP3 recording never share a counter.
        if (NameTaken(InFolder(RecordFileTitle(n, ".wav"))) ||
            NameTaken(InFolder(RecordFileTitle(n, ".mp3")))) {
            continue;
        }
        Selection.CurrentFileTitle = RecordFileTitle(n, extension);
        Selection.CurrentFile = InFolder(Selection.CurrentFileTitle);
        return true;
    }
    return false;
}

bool RecordingStartUnderWay() {
    return startUnderWay;
}

bool RecordingStopUnderWay() {
    return stopUnderWay;
}

void StartRecording() {
    if (startUnderWay || stopUnderWay || Transport.ExitUnderWay) return;
    if (Transport.Recording || Transport.Playing) return;
    // The open format dialog writes the format fields a running recording is read with.
    if (RecordingFormatDialogOpen()) return;
    if (waveInGetNumDevs() == 0) return;
    if (!Settings.Wav && !Settings.MP3) return;
    Underway starting(startUnderWay);

    // The clock starts when the command is accepted. Pause and restart may come in while the
    // messages below run, so the clock is zeroed now and not after them.
    Transport.RecStartTick = TickNow();
    Transport.RecPausedMs = 0;
    Transport.RecElapsedMs = 0;

    // No recordings folder could be had at start-up: a file name would be taken from the root
    // of the file system instead.
    if (Folders.CurrentFolder.empty()) {
        ShowMessage(kNoRecordingsFolderMessage);
        return;
    }
    if (DriveTypeOf(Folders.CurrentFolder) == DRIVE_CDROM) {
        ShowMessage("Can not save to CDROM drive");
        return;
    }

    Application->ProcessMessages();
    // A playback may have started meanwhile (from the file grid), or an exit.
    if (Transport.Recording || Transport.Playing || Transport.ExitUnderWay) return;

    if (!NextRecordFileName()) {
        ShowMessage(
            "No recording can start: the names record001 to record100000 are all taken "
            "in the folder " +
            Folders.CurrentFolder + ".");
        return;
    }

    // A recording that ends by itself (write failure, size limit, a failed restart) is
    // finished like a stopped one.
    WRecordWindow.RecordingEnded = ListFolderAgain;
    Mp3RecordWindow.RecordingEnded = ListFolderAgain;

    if (RecordsWav()) {
        CloseCaptureDevice();
        Application->ProcessMessages();
        if (Transport.ExitUnderWay) return;  // the exit has closed the device for good
        if (Transport.Playing) {
            OpenMonitor();
            return;
        }
        // The device watch of the status tick may have reopened monitoring meanwhile.
        CloseCaptureDevice();
        OpenCaptureDevice();
        // A format the device refuses leaves it closed, with a message; while that was on
        // screen the status tick may have reopened monitoring. Either way nothing starts.
        if (!CaptureOpenInRecordingFormat()) return;
        StartWavRecording();
    } else {
        // Monitoring stays open beside the MP3 capture.
        StartMp3Recording();
    }
    Application->ProcessMessages();
}

void FinishRecordingAtExit() {
    if (!Transport.Recording) return;
    Transport.ExitUnderWay = true;
    if (WavRecordingRuns()) {
        StopWavRecording();
        CloseCaptureDevice();
    }
    if (Mp3RecordingRuns()) StopMp3Recording();
    Transport.Recording = false;
}

void RestartRecording() {
    if (Transport.Paused) return;
    if (!Transport.Recording) return;
    Transport.RecStartTick = TickNow();
    Transport.RecPausedMs = 0;
    Transport.RecElapsedMs = 0;
    if (Mp3RecordingRuns()) {
        RestartMp3File();
    } else {
        RestartWavFile();
    }
}

void StopRecording() {
    if (!Transport.Recording || stopUnderWay) return;
    Underway stopping(stopUnderWay);
    if (WavRecordingRuns()) {
        StopWavRecording();
        Application->ProcessMessages();
        CloseCaptureDevice();
        OpenMonitor();
    }
    if (Mp3RecordingRuns()) StopMp3Recording();
    ListFolderAgain();
}

void TogglePause() {
    if (!Transport.Playing && !Transport.Recording) return;
    // What the ring holds now belongs to the side of the pause it was captured on.
    if (Transport.Recording) ClassifyFullBuffers();
    if (!Transport.Paused) {
        if (Transport.Recording) Transport.RecPausedMs = Transport.RecElapsedMs;
        if (Transport.Playing) BASS_ChannelPause(Playback.PlayStream);
        Transport.Paused = true;
    } else {
        if (Transport.Recording) Transport.RecStartTick = TickNow();
        if (Transport.Playing) BASS_ChannelPlay(Playback.PlayStream, FALSE);
        Transport.Paused = false;
    }
}

void StopAll() {
    if (Transport.Recording) ClassifyFullBuffers();
    Transport.Paused = false;
    if (Transport.Recording) StopRecording();
    StopPlayback();
}

void StopPlayback() {
    if (!Transport.Playing) return;
    Transport.Paused = false;
    BASS_ChannelStop(Playback.PlayStream);
    BASS_StreamFree(Playback.PlayStream);
    Transport.Playing = false;
    // The volume thumb stands for the recording input level again.
    if (Form1 != nullptr && Form2 != nullptr) {
        Form1->ImageVol->Picture()->Assign(Form2->ImageHRec1->Picture());
    }
}

void PlayIfIdle() {
    if (Transport.Recording || Transport.Playing || startUnderWay) return;
    PlayCurrentFile();
}

void RecordingTimerTick() {
    if (BASS_ChannelIsActive(Playback.PlayStream) == BASS_ACTIVE_PLAYING) {
        // The playing file's block goes into memory of its own; the capture ring stays the
        // device's, which keeps filling it.
        const std::size_t bytes =
            static_cast<std::size_t>(Playback.PlayBlockSamples) * Playback.PlayBlockAlign;
        if (Playback.PlaybackBlock.size() < bytes) Playback.PlaybackBlock.resize(bytes);
        BASS_ChannelGetData(Playback.PlayStream, Playback.PlaybackBlock.data(),
                            static_cast<DWORD>(bytes));
        ProcessBlock(std::span<const std::uint8_t>(Playback.PlaybackBlock.data(), bytes),
                     Playback.PlayBlockSamples, Playback.PlayBits, Playback.PlayChannels);
        UpdateDisplays();
        return;
    }
    PollCapture();
    if (!Transport.Recording) return;
    if (Settings.MP3) PollMp3Recording();
    if (Transport.Paused) return;
    // 32-bit wrap-around: the tick count goes round every 49.7 days.
    const std::uint32_t elapsed =
        TickNow() - Transport.RecStartTick + static_cast<std::uint32_t>(Transport.RecPausedMs);
    Transport.RecElapsedMs = static_cast<std::int32_t>(elapsed);
    Transport.ShownElapsedMs = Transport.RecElapsedMs;
    ShowElapsedTime();
}

void DispatchHotKey(std::uintptr_t id) {
    switch (id) {
        case kHotKeyRecord:
            StartRecording();
            break;
        case kHotKeyPause:
            TogglePause();
            break;
        case kHotKeyStop:
            StopAll();
            break;
        default:
            break;
    }
}

void TForm1::TimerRecTimer(TObject*) {
    RecordingTimerTick();
}

void TForm1::WMHotKey(std::uintptr_t wParam, std::intptr_t) {
    DispatchHotKey(wParam);
}
