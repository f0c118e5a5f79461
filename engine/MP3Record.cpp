#include "engine/MP3Record.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/WRecord.h"
#include "engine/WavHeader.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

Mp3RecordOutlets Mp3RecordUi;
Mp3RecordWindowCalls Mp3RecordWindow;

namespace {

const char* const kConvertingText = "Converting in progress...";
const char* const kBusyConverting =
    "A file is being converted to MP3. The MP3 recording can start when the conversion has "
    "finished.";

// A stop shows message boxes, which run the window's message loop; a stop asked for from inside
// one of them finds this set and leaves the running stop to finish.
bool stopping = false;

Mp3EncoderState& E = Mp3Encoder;
Mp3CaptureState& M = Mp3Capture;

void CloseSecondHandle() {
    if (!M.Mp3DeviceOpen) return;
    waveInReset(M.Mp3WaveIn);
    for (WAVEHDR& h : M.Mp3WaveHeaders) waveInUnprepareHeader(M.Mp3WaveIn, &h, kWaveHdrSize);
    waveInClose(M.Mp3WaveIn);
    M.Mp3WaveIn = nullptr;
    M.Mp3WaveFormat.reset();
    M.Mp3DeviceOpen = false;
}

// Closes the stream after a failure; LameResult keeps the code of the call that failed.
void CloseEncoderStream() {
    if (!E.LameStreamOpen) return;
    E.LameStreamOpen = false;
    E.LameCloseStream(E.LameStream);
}

void ReleaseBuffers() {
    std::vector<std::uint8_t>().swap(E.LameOutputBuffer);
    std::vector<std::uint8_t>().swap(E.LameInputBuffer);
}

// What a failed close says, in the words of the file layer's write errors (errno read now).
std::string CloseErrorText(const std::string& file) {
    return "Stream write error: \"" + file + "\". " + std::strerror(errno);
}

// The stop, with the flush output left unwritten when the file has already failed.
void EndMp3Recording(bool fileFailed) {
    if (stopping || E.LameUser != Mp3EncoderUser::Recording) return;
    stopping = true;
    std::string writeError;
    if (E.LameStreamOpen) {
        E.LameFlushBytes = 0;
        E.LameResult =
            E.LameDeinitStream(E.LameStream, E.LameOutputBuffer.data(), &E.LameFlushBytes);
        if (E.LameResult != 0) {
            CloseEncoderStream();
            ShowEncoderError(E.LameResult);
        } else {
            // The flush output is written also while paused.
            if (E.LameFlushBytes != 0 && !fileFailed && M.Mp3Stream) {
                try {
                    M.Mp3Stream->WriteBuffer(E.LameOutputBuffer.data(), E.LameFlushBytes);
                } catch (const EStreamError& e) {
                    writeError = e.what();
                }
            }
            E.LameStreamOpen = false;
            E.LameResult = E.LameCloseStream(E.LameStream);
            if (E.LameResult != 0) ShowEncoderError(E.LameResult);
        }
    }
    ReleaseBuffers();
    // A write that failed may show only when the file is closed.
    if (M.Mp3Stream && !fileFailed && !M.Mp3Stream->Close() && writeError.empty()) {
        writeError = CloseErrorText(M.Mp3Stream->FileName());
    }
    M.Mp3Stream.reset();
    FreeLameLibrary();
    Transport.Recording = false;
    CloseSecondHandle();
    E.LameUser = Mp3EncoderUser::None;
    stopping = false;
    if (!writeError.empty()) {
        ShowMessage("The end of the MP3 recording could not be written. " + writeError);
    }
}

// A write to the recording's file failed: the recording ends at once; what was written stays.
// It ends as a stop ends it: not paused, and the folder rescanned before the message, so that a
// recording started from inside the message box is not touched by that rescan.
void EndAfterWriteFailure(const std::string& reason) {
    EndMp3Recording(true);
    Transport.Paused = false;
    if (Mp3RecordWindow.RecordingEnded) Mp3RecordWindow.RecordingEnded();
    ShowMessage("The MP3 recording has been stopped. " + reason);
}

bool AppendToRecording(const std::uint8_t* data, std::uint32_t count) {
    if (!M.Mp3Stream) {
        EndAfterWriteFailure("The recording has no open file.");
        return false;
    }
    try {
        M.Mp3Stream->WriteBuffer(data, count);
    } catch (const EStreamError& e) {
        EndAfterWriteFailure(e.what());
        return false;
    }
    return true;
}

void ShowProgress(std::int32_t percent) {
    if (Mp3RecordUi.ProgressBar1 != nullptr) Mp3RecordUi.ProgressBar1->SetPosition(percent);
    if (Mp3RecordUi.Label1 != nullptr) {
        Mp3RecordUi.Label1->SetCaption(kConvertingText + std::to_string(percent) + "%");
    }
}

// The path as the current directory resolves it now; the path as it is when there is none.
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec || p.empty() ? path : p.string();
}

// Releases everything a conversion holds; the encoder stream is closed without a flush.
void ReleaseConversion() {
    CloseEncoderStream();
    ReleaseBuffers();
    E.ConvertSourceFile.reset();
    E.ConvertTargetFile.reset();
    FreeLameLibrary();
}

// Gives a buffer back to the second handle, empty, under the next sequence number.
void RequeueMp3Buffer(WAVEHDR& h) {
    ++M.Mp3Sequence;
    h.dwBytesRecorded = 0;
    h.dwUser = static_cast<DWORD_PTR>(M.Mp3Sequence);
    waveInAddBuffer(M.Mp3WaveIn, &h, kWaveHdrSize);
}

}  // namespace

bool LoadLameLibrary() {
    HMODULE h = LoadLibraryA(kLameLibraryName);
    E.LameLibrary = nullptr;
    if (reinterpret_cast<std::uintptr_t>(h) <= 32) {
        ShowMessage(kLameMissingText);
        return false;
    }
    E.LameInitStream = reinterpret_cast<BEINITSTREAM>(GetProcAddress(h, "beInitStream"));
    E.LameEncodeChunk = reinterpret_cast<BEENCODECHUNK>(GetProcAddress(h, "beEncodeChunk"));
    E.LameDeinitStream = reinterpret_cast<BEDEINITSTREAM>(GetProcAddress(h, "beDeinitStream"));
    E.LameCloseStream = reinterpret_cast<BECLOSESTREAM>(GetProcAddress(h, "beCloseStream"));
    if (E.LameInitStream == nullptr || E.LameEncodeChunk == nullptr ||
        E.LameDeinitStream == nullptr || E.LameCloseStream == nullptr) {
        // A library without all four entries is no use: refused like a missing one.
        FreeLibrary(h);
        E.LameInitStream = nullptr;
        E.LameEncodeChunk = nullptr;
        E.LameDeinitStream = nullptr;
        E.LameCloseStream = nullptr;
        ShowMessage(kLameMissingText);
        return false;
    }
    E.LameLibrary = h;
    return true;
}

void FreeLameLibrary() {
    if (E.LameLibrary == nullptr) return;
    FreeLibrary(E.LameLibrary);
    E.LameLibrary = nullptr;
    E.LameInitStream = nullptr;
    E.LameEncodeChunk = nullptr;
    E.LameDeinitStream = nullptr;
    E.LameCloseStream = nullptr;
}

void ShowEncoderError(std::uint32_t code) {
    ShowMessage("BE_ERR code-" + std::to_string(code));
}

void FillLameConfig(std::uint32_t sampleRate, std::int32_t mode) {
    BE_CONFIG& c = E.LameConfig;
    std::memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_LAME;
    c.dwStructVersion = 1;
    c.dwStructSize = sizeof(BE_CONFIG);
    c.dwSampleRate = sampleRate;
    c.dwReSampleRate = 0;
    c.nMode = mode;
    c.dwBitrate =
        static_cast<std::uint32_t>(Settings.VBR != 0 ? Settings.MinBitRate : Settings.BitRate);
    c.dwMaxBitrate = static_cast<std::uint32_t>(Settings.MaxBitRate);
    c.nPreset = LQP_NOPRESET;
    c.dwMpegVersion = MPEG1;
    c.dwPsyModel = 0;
    c.dwEmphasis = 0;
    // The stored 32-bit booleans go in as they are (0 or -1).
    c.bPrivate = static_cast<std::uint32_t>(Settings.Private);
    c.bCRC = 0;
    c.bCopyright = static_cast<std::uint32_t>(Settings.Copyright);
    c.bOriginal = static_cast<std::uint32_t>(Settings.Original);
    c.bWriteVBRHeader = 0;
    c.bEnableVBR = static_cast<std::uint32_t>(Settings.VBR);
    c.nVBRQuality = Settings.VBRQuality;
    c.dwVbrAbr_bps = 0;
    c.nVbrMethod = VBR_METHOD_DEFAULT;
    c.bNoRes = 0xFFFFFFFFu;
    c.bStrictIso = 0;
    c.nQuality = 0xFD02;  // quality 2, with its complement in the high byte
}

bool Mp3EncoderBusy() {
    return E.LameUser != Mp3EncoderUser::None;
}

void StartMp3Recording() {
    if (M.Mp3DeviceOpen) return;
    // A start asked for from a message box of a start under way changes nothing either.
    if (E.LameUser == Mp3EncoderUser::Recording) return;
    if (E.LameUser == Mp3EncoderUser::Conversion) {
        ShowMessage(kBusyConverting);
        return;
    }
    E.LameUser = Mp3EncoderUser::Recording;
    if (!LoadLameLibrary()) {
        E.LameUser = Mp3EncoderUser::None;
        return;
    }
    FillLameConfig(44100, Settings.Mode);
    std::uint32_t samples = 0;
    E.LameResult = E.LameInitStream(&E.LameConfig, &samples, &E.LameOutputSize, &E.LameStream);
    if (E.LameResult != 0) {
        FreeLameLibrary();
        ShowEncoderError(E.LameResult);
        E.LameUser = Mp3EncoderUser::None;
        return;
    }
    E.LameStreamOpen = true;
    M.LameSamples = static_cast<std::int32_t>(samples);
    M.Mp3Ring.assign(static_cast<std::size_t>(kRingBuffers) * samples, 0);
    E.LameOutputBuffer.assign(E.LameOutputSize, 0);

    // The WAV bit depth follows: a later WAV recording uses 16 bits too.
    Settings.BitsPerSample = 16;

    std::uint16_t channels = Settings.Mode == BE_MP3_MODE_MONO ? 1 : 2;
    M.Mp3BlockAlign = static_cast<std::uint16_t>(2 * channels);
    M.Mp3WaveFormat = std::make_unique<WAVEFORMATEX>();
    WAVEFORMATEX& f = *M.Mp3WaveFormat;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 44100u * M.Mp3BlockAlign;
    f.nBlockAlign = M.Mp3BlockAlign;
    f.wBitsPerSample = 16;
    f.cbSize = 0;
    M.Mp3Sequence = 0;
    M.Mp3Input = InputProgress();

    MMRESULT opened = waveInOpen(&M.Mp3WaveIn, 0, M.Mp3WaveFormat.get(), 0, 0, 0);
    if (opened == MMSYSERR_NOERROR) {
        M.Mp3DeviceOpen = true;
        DWORD bytes = samples * 2;
        for (int k = 0; k < kRingBuffers; ++k) {
            ++M.Mp3Sequence;
            WAVEHDR& h = M.Mp3WaveHeaders[k];
            h.lpData =
                reinterpret_cast<LPSTR>(M.Mp3Ring.data() + static_cast<std::size_t>(k) * samples);
            h.dwBufferLength = bytes;
            h.dwBytesRecorded = 0;
            h.dwUser = static_cast<DWORD_PTR>(M.Mp3Sequence);
            h.dwFlags = 0;
            h.dwLoops = 0;
            h.lpNext = nullptr;
            h.reserved = 0;
            waveInPrepareHeader(M.Mp3WaveIn, &h, kWaveHdrSize);
            waveInAddBuffer(M.Mp3WaveIn, &h, kWaveHdrSize);
        }
        waveInStart(M.Mp3WaveIn);
    } else {
        // The recording still runs, without input: the file gets only the flush output.
        char text[128] = {};
        waveInGetErrorTextA(opened, text, sizeof text);
        M.Mp3WaveIn = nullptr;
        M.Mp3WaveFormat.reset();
        M.Mp3DeviceOpen = false;
        ShowMessage(text);
    }

    try {
        // A new file: one that took the name since it was chosen is left whole. It is held
        // while open, so that no scan or file command (another program's too) touches it.
        M.Mp3Stream =
            std::make_unique<TFileStream>(Selection.CurrentFile, fmCreateNew | fmShareExclusive);
    } catch (const EStreamError& e) {
        // Nothing of the recording is kept when its file cannot be made.
        CloseEncoderStream();
        ReleaseBuffers();
        CloseSecondHandle();
        FreeLameLibrary();
        ShowMessage("The MP3 recording did not start. " + std::string(e.what()));
        E.LameUser = Mp3EncoderUser::None;
        return;
    }
    Transport.Recording = true;
}

void PollMp3Recording() {
    if (!M.Mp3DeviceOpen || !E.LameStreamOpen || E.LameUser != Mp3EncoderUser::Recording) return;
    NoteInputProgress(M.Mp3WaveIn, M.Mp3Input);
    if (M.Mp3Stream && M.Mp3Stream->Removed()) {
        EndAfterWriteFailure("The file \"" + M.Mp3Stream->FileName() + "\" has been removed.");
        return;
    }
    const DWORD full = static_cast<DWORD>(M.LameSamples) * 2;
    for (int round = 0; round < kRingBuffers; ++round) {
        // The full buffer with the smallest sequence number; the lowest index among equals.
        int pick = -1;
        for (int k = 0; k < kRingBuffers; ++k) {
            const WAVEHDR& h = M.Mp3WaveHeaders[k];
            if (h.dwBytesRecorded != full) continue;
            if (pick < 0 || h.dwUser < M.Mp3WaveHeaders[pick].dwUser) pick = k;
        }
        if (pick < 0) return;
        WAVEHDR& h = M.Mp3WaveHeaders[pick];

        E.LameEncodedBytes = 0;
        E.LameResult = E.LameEncodeChunk(E.LameStream, static_cast<std::uint32_t>(M.LameSamples),
                                         reinterpret_cast<std::int16_t*>(h.lpData),
                                         E.LameOutputBuffer.data(), &E.LameEncodedBytes);
        if (E.LameResult != 0) {
            // Closed before the message, whose message loop may run polls or the stop.
            CloseEncoderStream();
            ShowEncoderError(E.LameResult);
            return;
        }
        // While paused the encoder still takes the samples; its output is dropped. With the bit
        // reservoir off every frame stands alone, so the file stays a clean stream.
        if (!Transport.Paused && E.LameEncodedBytes != 0) {
            if (!AppendToRecording(E.LameOutputBuffer.data(), E.LameEncodedBytes)) return;
        }
        RequeueMp3Buffer(h);
        waveInStart(M.Mp3WaveIn);
    }
}

void DropFullMp3Buffers() {
    if (!M.Mp3DeviceOpen) return;
    // The reset gives back every buffer and empties what the device kept for lack of one.
    waveInReset(M.Mp3WaveIn);
    M.Mp3Input = InputProgress();
    for (WAVEHDR& h : M.Mp3WaveHeaders) RequeueMp3Buffer(h);
    waveInStart(M.Mp3WaveIn);
}

void StopMp3Recording() {
    EndMp3Recording(false);
}

void ConvertWavToMp3() {
    if (E.LameUser == Mp3EncoderUser::Conversion) {
        ShowMessage(kBusyConvertingAgain);
        return;
    }
    if (E.LameUser == Mp3EncoderUser::Recording) {
        ShowMessage(kBusyRecording);
        return;
    }
    E.LameUser = Mp3EncoderUser::Conversion;
    struct Done {
        ~Done() { Mp3Encoder.LameUser = Mp3EncoderUser::None; }
    } done;

    if (!LoadLameLibrary()) return;

    // The source goes first: its format decides the encoder's, and a source that cannot be
    // encoded leaves no target behind.
    const std::string source = Selection.ConvertSource;
    // The target is made absolute now: the folder, and so the current directory, may change
    // while the conversion lets window messages run, and only this file may be removed later.
    const std::string target = AbsolutePath(Selection.ConvertTarget);
    WavSourceFormat format;
    try {
        E.ConvertSourceFile = std::make_unique<TFileStream>(source, fmOpenRead);
    } catch (const EStreamError& e) {
        FreeLameLibrary();
        ShowMessage("The file cannot be converted to MP3. " + std::string(e.what()));
        return;
    }
    if (std::string why = ReadWavSourceFormat(*E.ConvertSourceFile, format); !why.empty()) {
        E.ConvertSourceFile.reset();
        FreeLameLibrary();
        ShowMessage("\"" + source + "\" cannot be converted to MP3: " + why + ".");
        return;
    }
    const std::uint32_t sourceBytesPerSample = format.bitsPerSample / 8;

    FillLameConfig(format.sampleRate, format.channels == 2 ? BE_MP3_MODE_STEREO : BE_MP3_MODE_MONO);
    std::uint32_t samples = 0;
    E.LameResult = E.LameInitStream(&E.LameConfig, &samples, &E.LameOutputSize, &E.LameStream);
    if (E.LameResult != 0) {
        E.ConvertSourceFile.reset();
        FreeLameLibrary();
        ShowEncoderError(E.LameResult);
        return;
    }
    E.LameStreamOpen = true;
    M.LameSamples = static_cast<std::int32_t>(samples);
    E.LameOutputBuffer.assign(E.LameOutputSize, 0);
    E.LameInputBuffer.assign(static_cast<std::size_t>(samples) * 2, 0);

    try {
        E.ConvertTargetFile = std::make_unique<TFileStream>(target, fmCreate);
    } catch (const EStreamError& e) {
        ReleaseConversion();
        ShowMessage("The MP3 file cannot be written. " + std::string(e.what()));
        return;
    }

    // A read, write or close error gives up the whole conversion: the half-written target goes,
    // unless it has been removed already (a file of that name now is not this conversion's).
    auto abandon = [&](const std::string& reason) {
        const bool gone = E.ConvertTargetFile && E.ConvertTargetFile->Removed();
        ReleaseConversion();
        if (!gone) std::remove(target.c_str());
        ShowMessage("The conversion to MP3 has been given up. " + reason);
    };
    // Writes encoded bytes to the target. One removed meanwhile (the folder scan deletes small
    // MP3 files, and the target is small at first) gives the conversion up.
    auto writeTarget = [&](std::uint32_t count) {
        E.ConvertTargetFile->WriteBuffer(E.LameOutputBuffer.data(), count);
        if (E.ConvertTargetFile->Removed()) {
            throw EWriteError("The file \"" + target + "\" has been removed.");
        }
    };

    try {
        E.ConvertSourceSize = static_cast<std::uint32_t>(format.dataOffset + format.dataBytes);
        E.ConvertPosition = static_cast<std::uint32_t>(format.dataOffset);
        E.ConvertSourceFile->Seek(format.dataOffset, TSeekOrigin::soBeginning);
        const std::uint32_t chunkBytes = samples * sourceBytesPerSample;
        while (E.ConvertPosition < E.ConvertSourceSize) {
            ShowProgress(static_cast<std::int32_t>(std::nearbyint(
                static_cast<double>(E.ConvertPosition) / E.ConvertSourceSize * 100.0)));
            Application->ProcessMessages();

            E.ConvertChunkBytes =
                E.ConvertPosition + static_cast<std::uint64_t>(chunkBytes) < E.ConvertSourceSize
                    ? chunkBytes
                    : E.ConvertSourceSize - E.ConvertPosition;
            E.ConvertSourceFile->ReadBuffer(E.LameInputBuffer.data(), E.ConvertChunkBytes);
            const std::uint32_t count = E.ConvertChunkBytes / sourceBytesPerSample;
            if (sourceBytesPerSample == 1) {
                // 8-bit samples are unsigned around 128; widened in place from the end.
                auto* out = reinterpret_cast<std::int16_t*>(E.LameInputBuffer.data());
                for (std::uint32_t i = count; i-- > 0;) {
                    out[i] = static_cast<std::int16_t>((E.LameInputBuffer[i] - 128) * 256);
                }
            }
            E.LameEncodedBytes = 0;
            E.LameResult = E.LameEncodeChunk(
                E.LameStream, count, reinterpret_cast<std::int16_t*>(E.LameInputBuffer.data()),
                E.LameOutputBuffer.data(), &E.LameEncodedBytes);
            if (E.LameResult != 0) {
                // The target keeps the chunks written before.
                const std::uint32_t code = E.LameResult;
                ReleaseConversion();
                ShowEncoderError(code);
                return;
            }
            writeTarget(E.LameEncodedBytes);
            E.ConvertPosition += E.ConvertChunkBytes;
            if (!Transport.Converting) break;  // cancelled
        }

        E.LameFlushBytes = 0;
        E.LameResult =
            E.LameDeinitStream(E.LameStream, E.LameOutputBuffer.data(), &E.LameFlushBytes);
        if (E.LameResult != 0) {
            const std::uint32_t code = E.LameResult;
            ReleaseConversion();
            ShowEncoderError(code);
            return;
        }
        if (E.LameFlushBytes != 0) writeTarget(E.LameFlushBytes);
    } catch (const EStreamError& e) {
        abandon(e.what());
        return;
    }
    E.LameStreamOpen = false;
    E.LameCloseStream(E.LameStream);  // its result does not change the outcome
    // The source, then the target; a write that failed may show only when the target is closed.
    E.ConvertSourceFile.reset();
    if (!E.ConvertTargetFile->Close()) {
        abandon(CloseErrorText(target));
        return;
    }
    ReleaseConversion();
}
