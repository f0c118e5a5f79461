// The program's run-time state: one record per concern, read and written directly by every
// module, on the window thread only. Everything starts zeroed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/WavHeader.h"
#include "platform/bass/bass.h"
#include "platform/lame_enc/lame_enc.h"
#include "platform/vcl/Classes.h"
#include "platform/win/Loader.h"
#include "platform/winmm/mmsystem.h"

class TBitmap;

// The format of new recordings. The 32-bit booleans hold 0 or -1.
struct RecordingSettings {
    bool Wav = false;
    std::int32_t SamplesPerSecond = 0;
    std::uint16_t BitsPerSample = 0;
    std::uint16_t Channels = 0;
    bool MP3 = false;
    std::int32_t BitRate = 0;
    std::int32_t Mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channels, 3 mono
    std::int32_t VBR = 0;
    std::int32_t MinBitRate = 0;
    std::int32_t MaxBitRate = 0;
    std::int32_t VBRQuality = 0;
    std::int32_t Copyright = 0;
    std::int32_t Original = 0;
    std::int32_t Private = 0;
};

// How the window shows things. Colours are 0x00BBGGRR.
struct ViewSettings {
    std::int32_t SortCode = 0;  // 2c+1 ascending, 2c+2 descending by column c
    bool ShowFileList = false;
    bool ClippingDetection = false;
    bool Envelope = false;  // level history as lines (true) or bars (false)
    std::int32_t FormHeight = 0;
    std::string Image1;  // picture behind the waveform chart
    std::string Image2;  // picture behind the stream chart
    bool Show1 = false;
    bool Show2 = false;
    std::uint32_t LeftColor = 0;
    std::uint32_t RightColor = 0;
    std::int32_t LeftRed = 0, LeftGreen = 0, LeftBlue = 0;
    std::int32_t RightRed = 0, RightGreen = 0, RightBlue = 0;
};

struct FolderState {
    std::string CurrentFolder;  // also the process's current directory
    std::string PreviousFolder;
    std::array<std::string, 10> RecentFolders;  // 0 to 3 used, most recent first
};

struct FileSelection {
    std::string CurrentFile;  // bare name of a listed file, or full path of a new recording
    std::string CurrentFileTitle;
    std::string SelectedFile;   // bare name of the grid row selected last
    std::string ConvertSource;  // the WAV file the conversion reads
    std::string ConvertTarget;
};

// The listed files; the arrays are numbered from 1 and have FileCount + 1 entries.
struct FileListState {
    std::int32_t FileCount = 0;
    std::vector<std::string> FileNames;
    std::vector<std::string> FileTitles;
    std::vector<std::string> FileDurations;
    std::vector<std::string> FileSizesKB;
    std::vector<std::string> FileDates;
    std::vector<std::int32_t> FileAges;  // packed date and time
    std::vector<bool> SortTaken;
    std::vector<std::string> RowFiles;  // the file shown in each grid row
};

constexpr int kRingBuffers = 40;
constexpr int kHalfBuffers = 20;

// What a recording's polls have seen of its wave-input handle (WRecord): the position it last
// reported, in bytes, and how many polls in a row have found it there since.
struct InputProgress {
    DWORD Position = 0;
    std::int32_t StillPolls = 0;
};

// The wave-input device that monitors and records WAV.
struct CaptureState {
    HWAVEIN WaveIn = nullptr;
    bool DeviceOpen = false;
    std::array<WAVEHDR, kRingBuffers> WaveHeaders{};
    std::array<WAVEINCAPSA, 12> DeviceCaps{};  // record k+1 holds device k; record 0 unused
    std::string DeviceName;
    std::uint16_t BufferSamples = 0;
    std::uint16_t BlockAlign = 0;
    std::int32_t BytesPerSecond = 0;
    std::int32_t BufferBytes = 0;
    std::vector<std::uint8_t> CaptureRing;
    std::int32_t BufferSequence = 0;
    std::uint32_t LastShownSequence = 0;
    std::int32_t CurrentBuffer = 0;  // ring buffer the analysis reads; -1 when a poll found none
    std::unique_ptr<WAVEFORMATEX> WaveFormat;  // the format given to the open, while open
    std::int32_t HalfRingBytes = 0;
    std::array<std::int32_t, kRingBuffers> BufferFull{};
    std::array<std::string, 101> DeviceNames;
    // Sequence number each buffer was last queued with (the header's user field is 0 once the
    // buffer has been shown), and whether a recording writes it (kBuffer* in WRecord.h).
    std::array<std::uint32_t, kRingBuffers> BufferSequences{};
    std::array<std::int8_t, kRingBuffers> BufferClass{};
    InputProgress RecordingInput;  // the handle's, while a WAV recording runs
};

struct WavWriterState {
    std::unique_ptr<TFileStream> WavStream;
    std::array<std::uint8_t, kWavHeaderBytes> WavHeader{};
    std::int32_t DataSize = 0;
    std::int64_t AppendedBytes = 0;          // audio bytes handed to the open file so far
    std::int64_t SizeLimit = kWavDataLimit;  // most data bytes a recording may hold
    std::int32_t BacklogSeconds = 60;  // most audio the file's writer thread may fall behind by
};

struct Mp3CaptureState {
    std::int32_t LameSamples = 0;
    std::unique_ptr<TFileStream> Mp3Stream;
    // The second wave-input handle of a live MP3 recording (MP3Record): 40 buffers of one
    // encoder chunk each, back to back in Mp3Ring; a header's user field is its sequence number.
    std::vector<std::int16_t> Mp3Ring;
    std::array<WAVEHDR, kRingBuffers> Mp3WaveHeaders{};
    std::int32_t Mp3Sequence = 0;
    std::unique_ptr<WAVEFORMATEX> Mp3WaveFormat;
    std::uint16_t Mp3BlockAlign = 0;
    HWAVEIN Mp3WaveIn = nullptr;
    bool Mp3DeviceOpen = false;
    InputProgress Mp3Input;
};

// Which operation holds the encoder: a live MP3 recording or a conversion, never both.
enum class Mp3EncoderUser { None, Recording, Conversion };

// The encoder library and its stream (MP3Record), one per process.
struct Mp3EncoderState {
    HMODULE LameLibrary = nullptr;
    BEINITSTREAM LameInitStream = nullptr;
    BEENCODECHUNK LameEncodeChunk = nullptr;
    BEDEINITSTREAM LameDeinitStream = nullptr;
    BECLOSESTREAM LameCloseStream = nullptr;
    BE_CONFIG LameConfig{};
    HBE_STREAM LameStream = 0;
    bool LameStreamOpen = false;  // cleared before any message about a failed encoder call
    std::uint32_t LameOutputSize = 0;
    std::vector<std::uint8_t> LameOutputBuffer;
    std::uint32_t LameResult = 0;
    std::uint32_t LameEncodedBytes = 0;
    std::uint32_t LameFlushBytes = 0;
    Mp3EncoderUser LameUser = Mp3EncoderUser::None;
    // The conversion's input chunk, its two files and its counters.
    std::vector<std::uint8_t> LameInputBuffer;
    std::unique_ptr<TFileStream> ConvertSourceFile;
    std::unique_ptr<TFileStream> ConvertTargetFile;
    std::uint32_t ConvertSourceSize = 0;  // end of the source's sample data
    std::uint32_t ConvertPosition = 0;
    std::uint32_t ConvertChunkBytes = 0;
};

// The analysis of the last block and the chart sizes.
struct MeterState {
    std::int32_t ClipLeft = 0, ClipRight = 0;
    std::int32_t LevelLeft = 0, LevelRight = 0;
    std::vector<std::int16_t> LeftSamples;
    std::vector<std::int16_t> RightSamples;
    std::int32_t StreamChartHeight = 0;
    std::int32_t WaveChartWidth = 0, WaveChartHeight = 0;
    float WaveYScale = 0, WaveXScale = 0;
    std::int16_t PeakLeft = 0, PeakRight = 0;  // largest absolute sample, 0 to 32767
    float BarScale = 0, LineScale = 0;         // stream chart pixels per sample unit
    std::int32_t StreamChartWidth = 0;         // also the number of history points kept
    std::int32_t ColourOffset = 0;             // subtracted from every bar colour component
    // Level and clip history of the stream chart: slots 1 to StreamChartWidth (at most 600)
    // are used, slot 1 the newest; slot 0 never is.
    std::array<std::int32_t, 601> LevelHistoryLeft{}, LevelHistoryRight{};
    std::array<std::int32_t, 601> ClipHistoryLeft{}, ClipHistoryRight{};
};

struct TransportState {
    bool Playing = false;
    bool Recording = false;
    bool Paused = false;
    bool Converting = false;
    bool Minimized = false;
    std::int32_t ShownElapsedMs = 0;
    // The recording clock (Transport): the tick count at the start or the last resumption, the
    // milliseconds recorded before the last pause, and the elapsed time the last tick computed.
    std::uint32_t RecStartTick = 0;
    std::int32_t RecPausedMs = 0;
    std::int32_t RecElapsedMs = 0;
    // An exit or a restart of the program has begun (the exit routines and the restart let
    // messages run): from then on no recording may start. Cleared when the user keeps the
    // program open after all.
    bool ExitUnderWay = false;
};

// The file loaded for playback.
struct PlaybackState {
    HSTREAM PlayStream = 0;
    std::uint32_t PlayLength = 0;  // length in bytes (the low 32 bits the library reports)
    std::int32_t PlaySampleRate = 0;
    std::uint16_t PlayChannels = 0;
    std::uint16_t PlayBits = 0;
    std::uint16_t PlayBlockAlign = 0;
    std::uint16_t PlayBlockSamples = 0;  // frames per 100 ms tick
    std::string DurationText;
    std::vector<std::uint8_t> PlaybackBlock;
    // The loaded file's channel information and length in seconds (Playback), and the position
    // the status tick read last, in bytes (low 32 bits) and seconds.
    BASS_CHANNELINFO PlayInfo{};
    double PlaySeconds = 0;
    std::uint32_t PlayPosition = 0;
    double PositionSeconds = 0;
};

struct WindowState {
    bool VistaOrLater = false;
    std::int32_t ScreenPPI = 0;
    std::int32_t InputIndex = 0;
    std::string LastDeviceName;
    std::string StatusText;
    std::string ElapsedText;  // the time labels' hh:mm:ss
    bool HoverActive = false;
    bool ImageTargetWave = false;
    TBitmap* IconWav = nullptr;
    TBitmap* IconMP3 = nullptr;
    TBitmap* IconWMA = nullptr;
    // The status display (Status): the blink phase, flipped every tick, and the input part of
    // the window caption.
    bool BlinkPhase = false;
    std::string InputCaption;
    // Device 0's name when the status tick last failed to open monitoring on it: the tick tries
    // that device again only after it has changed or gone.
    std::string FailedMonitorDevice;
};

// The file grid's cell being painted and, after a mouse release in the grid, the cell under the
// pointer; ClickedRow is that release's row (0 the header, -1 outside every cell).
struct GridState {
    std::int32_t GridCol = 0;
    std::int32_t GridRow = 0;
    std::int32_t ClickedRow = 0;
};

struct SliderState {
    std::int32_t PosSliderOrigin = 0;
    std::int32_t VolSliderOrigin = 0;
    float PosScale = 0;  // stream bytes per pixel
    float VolScale = 0;  // volume units per pixel
    // Byte position to seek to on release; 0 for none. 64 bits: files of more than 2 GiB.
    std::int64_t SeekTarget = 0;
    // A drag of either thumb (Playback): the pointer's screen position, its x and the thumbs'
    // left edges when the button went down, and the left edge the drag asks for.
    struct {
        std::int32_t x = 0;
        std::int32_t y = 0;
    } CursorPos;
    std::int32_t DragStartX = 0;
    std::int32_t PosDragLeft = 0;
    std::int32_t VolDragLeft = 0;
    std::int32_t DragLeft = 0;
};

extern RecordingSettings Settings;
extern ViewSettings View;
extern FolderState Folders;
extern FileSelection Selection;
extern FileListState FileList;
extern CaptureState Capture;
extern WavWriterState WavWriter;
extern Mp3CaptureState Mp3Capture;
extern Mp3EncoderState Mp3Encoder;
extern MeterState Meter;
extern TransportState Transport;
extern PlaybackState Playback;
extern WindowState Window;
extern SliderState Slider;
extern GridState Grid;

// Whether a recording is made as WAV: the WAV flag without the MP3 flag. With both set (a
// hand-edited settings file) MP3 is recorded, as the format labels and the format dialog show.
inline bool RecordsWav() {
    return Settings.Wav && !Settings.MP3;
}

// Releases the texts and growable arrays the records own, at exit, after the window has closed
// the device and written the settings.
void ReleaseSharedState();

// Puts every record back to its start value (for tests that start from a clean program).
void ResetSharedState();
