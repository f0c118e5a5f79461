// Live MP3 recording through the encoder library, on a second wave-input handle beside
// monitoring, and the conversion of WAV files to MP3. Both use the one encoder state
// (Mp3Encoder) and never run at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/global.h"

class TLabel;
class TProgressBar;

// The conversion dialog's components that the conversion writes its progress into.
struct Mp3RecordOutlets {
    TProgressBar* ProgressBar1 = nullptr;  // FormConvert, range 0 to 100
    TLabel* Label1 = nullptr;              // FormConvert
};
extern Mp3RecordOutlets Mp3RecordUi;

// The encoder library, by the name the program knows it under.
inline constexpr const char* kLameLibraryName = "lame_enc.dll";
inline constexpr const char* kLameMissingText = "Lame_enc.dll did not found";
// Why a conversion cannot start while the encoder is held.
inline constexpr const char* kBusyRecording =
    "An MP3 recording is running. Stop it before converting a file to MP3.";
inline constexpr const char* kBusyConvertingAgain =
    "A file is being converted to MP3 already. Wait until it has finished.";

// What the MP3 recording asks of the window, which puts its own in when a recording starts;
// tests put theirs in. An empty entry does nothing.
struct Mp3RecordWindowCalls {
    // After an MP3 recording ended by itself (a write to its file failed), once everything is
    // released: the window rescans the folder and clears the status text there, as after a stop.
    std::function<void()> RecordingEnded{};
};
extern Mp3RecordWindowCalls Mp3RecordWindow;

// Loads the library into LameLibrary and looks its four entry points up. A library that is
// missing, or lacks an entry point, is refused with "Lame_enc.dll did not found".
bool LoadLameLibrary();
void FreeLameLibrary();
// "BE_ERR code-" and the code.
void ShowEncoderError(std::uint32_t code);
// Fills LameConfig from RecordingSettings for the given input rate and channel mode.
void FillLameConfig(std::uint32_t sampleRate, std::int32_t mode);
// Whether a recording or a conversion holds the encoder now.
bool Mp3EncoderBusy();

// Loads the encoder, opens a stream, opens the second handle on device 0 with 40 buffers of one
// chunk and creates CurrentFile as a new file (an existing one is left alone and no recording
// starts); sets Recording. Does nothing while the second handle is open.
void StartMp3Recording();
// Encodes the full buffers oldest first and appends the output (dropped while paused).
void PollMp3Recording();
// Gives every buffer back to the second handle unencoded, and drops what the handle kept for lack
// of a buffer: all of it was captured before a restart of the recording.
void DropFullMp3Buffers();
// Flushes the encoder into the file and releases the stream, the file, the library and the
// second handle; clears Recording.
void StopMp3Recording();

// Encodes the WAV file ConvertSource into ConvertTarget chunk by chunk, showing the progress and
// letting window messages run before each chunk; clearing Converting cancels after the chunk.
void ConvertWavToMp3();
