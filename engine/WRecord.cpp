#include "engine/WRecord.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/Graph.h"
#include "engine/Processing.h"
#include "platform/vcl/Dialogs.h"

WRecordWindowCalls WRecordWindow;

namespace {

constexpr DWORD kLowestFormat = 0x800;  // 44100 Hz, 16-bit stereo: the monitor's format bit

constexpr std::int32_t kMonitorRate = 44100;
constexpr std::uint16_t kMonitorBits = 16;
constexpr std::uint16_t kMonitorChannels = 2;
constexpr std::uint16_t kMonitorFrames = 4410;

// Why the running recording ended by itself during this poll; the message is shown once the
// file is closed and monitoring runs again.
bool recordingEnded = false;
std::string endMessage;

std::string CapsName(const WAVEINCAPSA& caps) {
    return std::string(caps.szPname, strnlen(caps.szPname, MAXPNAMELEN));
}

void ReadDevice0Caps() {
    waveInGetDevCapsA(0, &Capture.DeviceCaps[1], kWaveInCapsSize);
}

bool Full(int i) {
    return Capture.WaveHeaders[i].dwBytesRecorded == static_cast<DWORD>(Capture.BufferBytes);
}

std::uint8_t* BufferStart(int i) {
    return Capture.CaptureRing.data() + static_cast<std::size_t>(i) * Capture.BufferBytes;
}

bool OpenFormatIs(std::int32_t rate, std::uint16_t bits, std::uint16_t channels) {
    const WAVEFORMATEX* f = Capture.WaveFormat.get();
    return f != nullptr && f->nSamplesPerSec == static_cast<DWORD>(rate) &&
           f->wBitsPerSample == bits && f->nChannels == channels;
}

// The device runs in the format of the WAV recording (and not, say, in the monitor's after the
// status tick reopened it), so its buffers belong in the file.
bool RecordingFormatOpen() {
    return OpenFormatIs(Settings.SamplesPerSecond, Settings.BitsPerSample, Settings.Channels);
}

bool MonitorFormatOpen() {
    return OpenFormatIs(kMonitorRate, kMonitorBits, kMonitorChannels) &&
           Capture.BufferSamples == kMonitorFrames;
}

// The recording format's bytes per frame, whatever the device runs in now.
std::uint16_t RecordingBlockAlign() {
    return static_cast<std::uint16_t>(Settings.Channels * (Settings.BitsPerSample / 8));
}

void Classify(int i) {
    if (Capture.BufferClass[i] == kBufferUnclassified) {
        Capture.BufferClass[i] = Transport.Paused ? kBufferDropped : kBufferToWrite;
    }
}

std::string ErrnoText(int error) {
    return error != 0 ? std::strerror(error) : std::strerror(ENOSPC);
}

std::string WriteFailureText(int error) {
    return "Cannot write to file \"" + Selection.CurrentFile + "\". " + ErrnoText(error) +
           "\rThe recording has been stopped; the file keeps what was recorded until then.";
}

std::string TooSlowText() {
    return "The recording has been stopped: writing to \"" + Selection.CurrentFile +
           "\" is too slow for it, the medium fell " + std::to_string(WavWriter.BacklogSeconds) +
           " seconds behind.\rThe file keeps what was recorded until then.";
}

std::string SizeLimitText() {
    return "The recording has reached the largest size a WAV file can hold and has been "
           "stopped:\r" +
           Selection.CurrentFile;
}

// The two size fields of a file holding this much audio, as the writer puts them in place.
std::vector<TFilePatch> SizePatches(std::int64_t appended) {
    const auto bytes = static_cast<std::uint32_t>(appended);
    std::vector<TFilePatch> patches(2);
    patches[0].offset = kWavRiffSizeAt;
    PutLe32(patches[0].bytes, WavRiffSize(bytes));
    patches[1].offset = kWavDataSizeAt;
    PutLe32(patches[1].bytes, bytes);
    return patches;
}

enum class Append { Handed, LimitReached };

// Hands audio to the file's writer thread, never past SizeLimit: what does not fit is cut to
// whole frames. With sizes set, the writer brings the two size fields on disk up to the audio
// handed so far once that audio is on the medium, so that a recording cut off by a crash stays
// readable up to its last half: the audio reaches the medium before the sizes that count it,
// and a power cut in between leaves sizes that claim no audio the file lacks.
Append AppendAudio(const std::uint8_t* data, std::int64_t bytes, bool sizes) {
    auto& w = WavWriter;
    std::int64_t room = std::max<std::int64_t>(0, w.SizeLimit - w.AppendedBytes);
    const bool limited = bytes > room;
    if (limited) bytes = room - room % std::max<std::int64_t>(1, RecordingBlockAlign());
    if (bytes > 0) {
        w.AppendedBytes += bytes;
        w.WavStream->AppendLater(
            data, bytes,
            sizes && !limited ? SizePatches(w.AppendedBytes) : std::vector<TFilePatch>{});
    }
    return limited ? Append::LimitReached : Append::Handed;
}

// Measures the data, writes the final header and closes the file; the recording is over. A
// partial frame left by a failed write is cut off. Returns false when the header could not be
// written (errno in error).
bool FinishWavFile(int& error) {
    auto& w = WavWriter;
    // The writer first finishes what it was handed: the sizes count all of it.
    w.WavStream->WaitForWriter();
    const int writerError = w.WavStream->WriterError();
    const std::int64_t align = std::max<std::int64_t>(1, RecordingBlockAlign());
    std::int64_t size = w.WavStream->Size();
    std::int64_t data = size >= kWavHeaderBytes ? size - kWavHeaderBytes : w.AppendedBytes;
    data -= data % align;
    if (size > kWavHeaderBytes + data) w.WavStream->SetSize(kWavHeaderBytes + data);
    w.DataSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(data));
    BuildWavHeader();
    errno = 0;
    bool ok =
        w.WavStream->WriteAt(0, w.WavHeader.data(), kWavHeaderBytes) && w.WavStream->SyncData();
    if (!ok) error = errno;
    if (writerError != 0) {
        ok = false;
        error = writerError;
    }
    w.WavStream.reset();
    Transport.Recording = false;
    return ok;
}

// Ends the recording at once after the size limit or a failed write: the file is finished and
// closed now, so that nothing else is written; the device follows at the end of the poll.
void EndRecordingNow(const std::string& message) {
    int error = 0;
    FinishWavFile(error);
    recordingEnded = true;
    endMessage = message;
}

// Back to monitoring after a recording that ended by itself, then the message. It ends as a
// stop ends it: not paused, so that the next recording does not start paused.
void ReturnToMonitoring(const std::string& message) {
    Transport.Paused = false;
    CloseCaptureDevice();
    OpenMonitor();
    if (WRecordWindow.RecordingEnded) WRecordWindow.RecordingEnded();
    ShowMessage(message);
}

// A failure the writer thread met ends the recording now. True when it did.
bool EndAfterWriterFailure() {
    if (!Transport.Recording || WavWriter.WavStream == nullptr) return false;
    const int error = WavWriter.WavStream->WriterError();
    if (error == 0) return false;
    EndRecordingNow(WriteFailureText(error));
    return true;
}

// Appends buffers in the given order, one block per run of buffers that follow each other in
// the ring and in sequence; with sizes set, the size fields follow the last block. Returns
// false when the recording has ended (the size limit).
bool WriteBuffers(const int* order, int count, bool sizes) {
    for (int k = 0; k < count;) {
        int first = order[k];
        int n = 1;
        while (k + n < count && order[k + n] == first + n &&
               Capture.BufferSequences[first + n] == Capture.BufferSequences[first] + n) {
            ++n;
        }
        Append r = AppendAudio(BufferStart(first), std::int64_t{n} * Capture.BufferBytes,
                               sizes && k + n == count);
        if (r == Append::LimitReached) {
            EndRecordingNow(SizeLimitText());
            return false;
        }
        k += n;
    }
    return true;
}

bool WavAppendsRun() {
    return Transport.Recording && !Selection.CurrentFile.empty() && RecordsWav() &&
           WavWriter.WavStream != nullptr && RecordingFormatOpen();
}

void FlushHalf(int first) {
    if (WavAppendsRun()) {
        std::array<int, kHalfBuffers> order;
        int count = 0;
        for (int i = first; i < first + kHalfBuffers; ++i) {
            Classify(i);
            if (Capture.BufferClass[i] == kBufferToWrite) order[count++] = i;
        }
        if (count > 0 && WriteBuffers(order.data(), count, true)) {
            const std::int64_t backlog = std::int64_t{WavWriter.BacklogSeconds} *
                                         RecordingBlockAlign() * Settings.SamplesPerSecond;
            if (WavWriter.WavStream->Removed()) {
                EndRecordingNow(WriteFailureText(ENOENT));
            } else if (WavWriter.WavStream->PendingBytes() > backlog) {
                // The medium takes the audio more slowly than it comes: the recording ends
                // with what was handed to the writer, before the backlog grows without bound.
                EndRecordingNow(TooSlowText());
            }
        }
    }
    for (int i = first; i < first + kHalfBuffers; ++i) {
        WAVEHDR& h = Capture.WaveHeaders[i];
        Capture.BufferSequence =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(Capture.BufferSequence) + 1);
        h.dwBytesRecorded = 0;
        h.dwUser = static_cast<std::uint32_t>(Capture.BufferSequence);
        Capture.BufferSequences[i] = static_cast<std::uint32_t>(Capture.BufferSequence);
        Capture.BufferClass[i] = kBufferUnclassified;
        waveInAddBuffer(Capture.WaveIn, &h, kWaveHdrSize);
    }
    waveInStart(Capture.WaveIn);
}

// The PCM format record; block align and bytes per second follow from the three values as the
// format table gives them (the block align as a 16-bit value).
std::unique_ptr<WAVEFORMATEX> MakeFormat(std::uint16_t channels, std::int32_t rate,
                                         std::uint16_t bits) {
    const auto blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    auto f = std::make_unique<WAVEFORMATEX>();
    f->wFormatTag = WAVE_FORMAT_PCM;
    f->nChannels = channels;
    f->nSamplesPerSec = static_cast<DWORD>(rate);
    f->nAvgBytesPerSec = static_cast<DWORD>(std::int64_t{blockAlign} * rate);
    f->nBlockAlign = blockAlign;
    f->wBitsPerSample = bits;
    f->cbSize = 0;
    return f;
}

void SizeRing() {
    Capture.HalfRingBytes = kHalfBuffers * Capture.BufferBytes;
    Capture.CaptureRing.resize(static_cast<std::size_t>(kRingBuffers) * Capture.BufferBytes);
    Meter.LeftSamples.resize(2 * static_cast<std::size_t>(Capture.BufferSamples));
    Meter.RightSamples.resize(2 * static_cast<std::size_t>(Capture.BufferSamples));
}

// The system's text for an error code of the open, in a message box.
void ShowOpenError(MMRESULT error) {
    char text[128] = {};
    waveInGetErrorTextA(error, text, sizeof text);
    ShowMessage(std::string(text, strnlen(text, sizeof text)));
}

// Opens device 0 with the format record made by the caller; on an error the record goes and
// the system's text for the code is shown.
bool OpenDevice0() {
    HWAVEIN handle = nullptr;
    MMRESULT r = waveInOpen(&handle, 0, Capture.WaveFormat.get(), 0, 0, CALLBACK_NULL);
    if (r != MMSYSERR_NOERROR) {
        Capture.WaveFormat.reset();
        ShowOpenError(r);
        return false;
    }
    Capture.WaveIn = handle;
    Capture.DeviceOpen = true;
    for (int i = 0; i < kRingBuffers; ++i) QueueCaptureBuffer(i);
    waveInStart(Capture.WaveIn);
    return true;
}

// The recording could not start: no recording, the device back to monitoring, the message.
void RefuseRecording(const std::string& message) {
    WavWriter.WavStream.reset();
    Transport.Recording = false;
    CloseCaptureDevice();
    OpenMonitor();
    ShowMessage(message);
}

// Creates CurrentFile with the stored header; false with the message when it fails. The file
// is held exclusively while it is open, so that no scan of small files (another copy of the
// program's, too) takes it for an empty leftover and no file command touches it. The start
// makes a new file (fmCreateNew: a file that took the name since it was chosen is left whole);
// the restart empties its own and keeps holding it.
bool CreateWavFile(bool restart, std::string& message) {
    try {
        if (restart && WavWriter.WavStream != nullptr) {
            WavWriter.WavStream->Recreate();
        } else {
            WavWriter.WavStream = std::make_unique<TFileStream>(
                Selection.CurrentFile, (restart ? fmCreate : fmCreateNew) | fmShareExclusive);
        }
    } catch (const EStreamError& e) {
        WavWriter.WavStream.reset();
        message = e.what();
        return false;
    }
    errno = 0;
    if (WavWriter.WavStream->Write(WavWriter.WavHeader.data(), kWavHeaderBytes) !=
        kWavHeaderBytes) {
        message = "Cannot write to file \"" + Selection.CurrentFile + "\". " + ErrnoText(errno);
        WavWriter.WavStream.reset();
        return false;
    }
    return true;
}

}  // namespace

void ListCaptureDevices() {
    const UINT n = waveInGetNumDevs();
    for (UINT d = 0; d < n && d <= 10; ++d) {
        waveInGetDevCapsA(d, &Capture.DeviceCaps[d + 1], kWaveInCapsSize);
        Capture.DeviceNames[d] = CapsName(Capture.DeviceCaps[d + 1]);
    }
}

std::int32_t FindCaptureDevice(const std::string& name) {
    const UINT n = waveInGetNumDevs();
    std::int32_t result = 0;
    for (UINT d = 0; d < n && d < Capture.DeviceNames.size(); ++d) {
        if (Capture.DeviceNames[d] == name) result = static_cast<std::int32_t>(d);
    }
    return result;
}

void QueueCaptureBuffer(std::int32_t i) {
    Capture.BufferSequence =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(Capture.BufferSequence) + 1);
    WAVEHDR& h = Capture.WaveHeaders[i];
    h.lpData = reinterpret_cast<LPSTR>(BufferStart(i));
    h.dwBufferLength = static_cast<DWORD>(Capture.BufferBytes);
    h.dwBytesRecorded = 0;
    h.dwUser = static_cast<std::uint32_t>(Capture.BufferSequence);
    h.dwFlags = 0;
    h.dwLoops = 0;
    h.lpNext = nullptr;
    h.reserved = 0;
    Capture.BufferSequences[i] = static_cast<std::uint32_t>(Capture.BufferSequence);
    Capture.BufferClass[i] = kBufferUnclassified;
    waveInPrepareHeader(Capture.WaveIn, &h, kWaveHdrSize);
    waveInAddBuffer(Capture.WaveIn, &h, kWaveHdrSize);
}

void OpenMonitor() {
    if (Capture.DeviceOpen) return;
    Capture.DeviceName.clear();
    ReadDevice0Caps();
    Capture.DeviceName = CapsName(Capture.DeviceCaps[1]);
    if (Capture.DeviceCaps[1].dwFormats < kLowestFormat) {
        ShowMessage("默认的录音设备:\r" + Capture.DeviceName + "\r不能使用!\r请安装其他设备.");
        return;
    }
    Capture.BufferSamples = kMonitorFrames;
    Capture.BlockAlign = 4;
    Capture.BytesPerSecond = 176400;
    Capture.BufferBytes = 17640;
    SizeRing();
    Capture.WaveFormat = MakeFormat(kMonitorChannels, kMonitorRate, kMonitorBits);
    if (!OpenDevice0()) return;
    // OpenCaptureDevice takes the name and the format bits from here later.
    ReadDevice0Caps();
}

void OpenCaptureDevice() {
    if (Capture.DeviceOpen) return;
    Capture.DeviceName = CapsName(Capture.DeviceCaps[1]);
    if (Capture.DeviceCaps[1].dwFormats < kLowestFormat) return;
    // The device is asked first: the sizes of the ring follow from the format, and a format
    // from a hand-edited settings file (a negative channel count, say) would make them wrap
    // into gigabytes. A format it refuses sizes nothing and gets the open's message.
    auto format = MakeFormat(Settings.Channels, Settings.SamplesPerSecond, Settings.BitsPerSample);
    const MMRESULT refusal = waveInOpen(nullptr, 0, format.get(), 0, 0, WAVE_FORMAT_QUERY);
    if (refusal != MMSYSERR_NOERROR) {
        ShowOpenError(refusal);
        return;
    }
    switch (Settings.SamplesPerSecond) {
        case 11025:
            Capture.BufferSamples = 1102;
            break;
        case 22050:
            Capture.BufferSamples = 2205;
            break;
        case 44100:
            Capture.BufferSamples = 4410;
            break;
        case 48000:
            Capture.BufferSamples = 4800;
            break;
        case 96000:
            Capture.BufferSamples = 9600;
            break;
        default:
            break;  // another rate keeps the frames per buffer it had
    }
    Capture.BlockAlign = format->nBlockAlign;
    Capture.BytesPerSecond = static_cast<std::int32_t>(format->nAvgBytesPerSec);
    Capture.BufferBytes = Capture.BufferSamples * Capture.BlockAlign;
    SizeRing();
    Capture.WaveFormat = std::move(format);
    OpenDevice0();
}

bool CaptureOpenInRecordingFormat() {
    return Capture.DeviceOpen && RecordingFormatOpen();
}

void CloseCaptureDevice() {
    if (!Capture.DeviceOpen) return;
    waveInReset(Capture.WaveIn);
    for (auto& h : Capture.WaveHeaders) waveInUnprepareHeader(Capture.WaveIn, &h, kWaveHdrSize);
    waveInClose(Capture.WaveIn);
    Capture.WaveIn = nullptr;
    Capture.WaveFormat.reset();
    Capture.DeviceOpen = false;
    Capture.DeviceName.clear();
}

void PollCapture() {
    if (!Capture.DeviceOpen) return;
    if (Transport.Recording && RecordsWav()) {
        NoteInputProgress(Capture.WaveIn, Capture.RecordingInput);
    }
    recordingEnded = false;
    EndAfterWriterFailure();
    Capture.CurrentBuffer = -1;
    for (int i = 0; i < kRingBuffers; ++i) {
        const bool full = Full(i);
        Capture.BufferFull[i] = full ? 1 : 0;
        if (!full) continue;
        Classify(i);
        const auto user = static_cast<std::uint32_t>(Capture.WaveHeaders[i].dwUser);
        if (user > Capture.LastShownSequence) {
            Capture.LastShownSequence = user;
            Capture.CurrentBuffer = i;
        }
    }

    if (Capture.CurrentBuffer >= 0) {
        // A block is analysed in the format it was captured in; right after a recording ends the
        // device still runs in the recording format until it is closed, and such a buffer is
        // neither analysed nor drawn as a monitor block.
        bool draw = true;
        if (!Transport.Playing) {
            if (Transport.Recording && RecordsWav()) {
                draw = RecordingFormatOpen();
                if (draw) {
                    ProcessBlock(Capture.BufferSamples, Settings.BitsPerSample, Settings.Channels);
                }
            } else {
                draw = MonitorFormatOpen();
                if (draw) ProcessBlock(kMonitorFrames, kMonitorBits, kMonitorChannels);
            }
        }
        Capture.WaveHeaders[Capture.CurrentBuffer].dwUser = 0;
        if (draw) UpdateDisplays();
    }

    if (!Transport.Playing) {
        auto halfFull = [](int first) {
            return std::all_of(Capture.BufferFull.begin() + first,
                               Capture.BufferFull.begin() + first + kHalfBuffers,
                               [](std::int32_t f) { return f == 1; });
        };
        const bool lower = halfFull(0);
        const bool upper = halfFull(kHalfBuffers);
        // After a long stall both halves can be full: the older goes to the file first.
        if (lower && upper && Capture.BufferSequences[kHalfBuffers] < Capture.BufferSequences[0]) {
            FlushUpperHalf();
            FlushLowerHalf();
        } else {
            if (lower) FlushLowerHalf();
            if (upper) FlushUpperHalf();
        }
    }

    if (recordingEnded) {
        recordingEnded = false;
        ReturnToMonitoring(std::string(std::move(endMessage)));
    }
}

void FlushLowerHalf() {
    FlushHalf(0);
}

void FlushUpperHalf() {
    FlushHalf(kHalfBuffers);
}

void UpdateDisplays() {
    if (Transport.Minimized) return;
    const bool idle = !Transport.Playing && !Transport.Recording;
    const bool mono = Settings.Mode == 3;
    if (idle && Settings.Wav) PlotWaveform(kMonitorRate, Settings.Channels);
    if (idle && Settings.MP3 && !mono) PlotWaveform(kMonitorRate, 2);
    if (idle && Settings.MP3 && mono) PlotWaveform(kMonitorRate, 1);
    if (Transport.Playing) PlotWaveform(Playback.PlaySampleRate, Playback.PlayChannels);
    if (Transport.Recording && RecordsWav()) {
        PlotWaveform(Settings.SamplesPerSecond, Settings.Channels);
    }
    if (Transport.Recording && Settings.MP3 && !mono) PlotWaveform(kMonitorRate, 2);
    if (Transport.Recording && Settings.MP3 && mono) PlotWaveform(kMonitorRate, 1);
    if (View.Envelope) {
        DrawLevelLines();
    } else {
        DrawLevelBars();
    }
}

// Block align and bytes per second come from the recording format, which is what the open
// device runs in during a recording; after the device watch reopened the monitor in the middle
// of one, the header still describes the file's own frames.
void BuildWavHeader() {
    const WavPcmFormat format{
        .channels = Settings.Channels,
        .samplesPerSecond = static_cast<std::uint32_t>(Settings.SamplesPerSecond),
        .bitsPerSample = Settings.BitsPerSample,
        .blockAlign = RecordingBlockAlign()};
    FillWavHeader(WavWriter.WavHeader.data(), format,
                  static_cast<std::uint32_t>(WavWriter.DataSize));
}

void StartWavRecording() {
    if (!Capture.DeviceOpen) return;
    waveInReset(Capture.WaveIn);
    Transport.Recording = true;
    Capture.BufferSequence = 0;
    Capture.LastShownSequence = 0;
    Capture.RecordingInput = InputProgress();
    WavWriter.DataSize = 0;
    WavWriter.AppendedBytes = 0;
    BuildWavHeader();
    if (!Selection.CurrentFile.empty()) {
        std::string message;
        if (!CreateWavFile(false, message)) {
            RefuseRecording(message);
            return;
        }
    }
    for (int i = 0; i < kRingBuffers; ++i) QueueCaptureBuffer(i);
    waveInStart(Capture.WaveIn);
}

void StopWavRecording() {
    if (WavWriter.WavStream == nullptr) {
        // No file to finish (none was named): the recording still ends.
        if (Transport.Recording && RecordsWav()) Transport.Recording = false;
        return;
    }
    recordingEnded = false;
    EndAfterWriterFailure();
    if (WavWriter.WavStream != nullptr && Capture.DeviceOpen && RecordingFormatOpen()) {
        // The full buffers not yet written, oldest first. The device keeps running: a buffer
        // that fills from here on is not part of the recording.
        std::array<int, kRingBuffers> order;
        int count = 0;
        for (int i = 0; i < kRingBuffers; ++i) {
            if (Full(i)) {
                Classify(i);
                order[count++] = i;
            }
        }
        std::sort(order.begin(), order.begin() + count, [](int a, int b) {
            return Capture.BufferSequences[a] < Capture.BufferSequences[b];
        });
        for (int k = 0; k < count; ++k) {
            if (Capture.WaveHeaders[order[k]].dwUser != 0) {
                Capture.CurrentBuffer = order[k];
                ProcessBlock(Capture.BufferSamples, Settings.BitsPerSample, Settings.Channels);
            }
        }
        int written = 0;
        for (int k = 0; k < count; ++k) {
            if (Capture.BufferClass[order[k]] == kBufferToWrite) order[written++] = order[k];
        }
        WriteBuffers(order.data(), written, false);
    }
    if (recordingEnded) {
        // The limit or a failed write ended it while writing; the file is already finished.
        recordingEnded = false;
        ShowMessage(std::string(std::move(endMessage)));
        return;
    }
    int error = 0;
    if (!FinishWavFile(error)) ShowMessage(WriteFailureText(error));
}

void RestartWavFile() {
    if (!Transport.Recording || !RecordsWav()) return;
    WavWriter.DataSize = 0;
    WavWriter.AppendedBytes = 0;
    // What the ring and the device hold now was captured before the restart: the reset gives
    // back every buffer and empties what the device kept, and the whole ring is queued afresh.
    if (Capture.DeviceOpen) {
        waveInReset(Capture.WaveIn);
        Capture.RecordingInput = InputProgress();
        for (int i = 0; i < kRingBuffers; ++i) QueueCaptureBuffer(i);
        waveInStart(Capture.WaveIn);
    }
    std::string message;
    if (!CreateWavFile(true, message)) {
        Transport.Recording = false;
        ReturnToMonitoring(message + "\rThe recording has been stopped.");
    }
}

void WaitForWavWriter() {
    if (WavWriter.WavStream == nullptr) return;
    WavWriter.WavStream->WaitForWriter();
    recordingEnded = false;
    if (EndAfterWriterFailure()) {
        recordingEnded = false;
        ReturnToMonitoring(std::string(std::move(endMessage)));
    }
}

void NoteInputProgress(HWAVEIN handle, InputProgress& progress) {
    MMTIME time{};
    time.wType = TIME_BYTES;
    // A handle whose device has gone reports no position; RecordingInputLost asks it again.
    if (waveInGetPosition(handle, &time, kMmTimeSize) != MMSYSERR_NOERROR) return;
    if (time.u.cb != progress.Position) {
        progress.Position = time.u.cb;
        progress.StillPolls = 0;
    } else if (progress.StillPolls < kSilentInputPolls) {
        ++progress.StillPolls;
    }
}

bool RecordingInputLost() {
    if (!Transport.Recording) return false;
    auto lost = [](HWAVEIN handle, const InputProgress& progress) {
        MMTIME time{};
        time.wType = TIME_BYTES;
        return waveInGetPosition(handle, &time, kMmTimeSize) != MMSYSERR_NOERROR ||
               progress.StillPolls >= kSilentInputPolls;
    };
    // An MP3 recording whose second handle never opened runs without input until it is stopped.
    if (Mp3Encoder.LameUser == Mp3EncoderUser::Recording) {
        return Mp3Capture.Mp3DeviceOpen && lost(Mp3Capture.Mp3WaveIn, Mp3Capture.Mp3Input);
    }
    return RecordsWav() && Capture.DeviceOpen && lost(Capture.WaveIn, Capture.RecordingInput);
}

void ClassifyFullBuffers() {
    if (!Capture.DeviceOpen) return;
    for (int i = 0; i < kRingBuffers; ++i) {
        if (Full(i)) Classify(i);
    }
}
