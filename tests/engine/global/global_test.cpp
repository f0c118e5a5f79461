// The shared records' start values, their reset, and what the release at exit frees.
#include "engine/global.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the process-wide shared records at three points: as they stand before anything runs,
// after ResetSharedState, and after ReleaseSharedState. ExpectStartValues holds the expected start
// values and uses AllBytesZero and HeaderZero for the raw structures and byte arrays, while Dirty
// plants non-zero marks so that a reset or release has something to undo. The tests work on the
// same globals, so each one that dirties them leaves them reset for the next.
template <typename T>
bool AllBytesZero(const T& value) {
    // Any object may be read through unsigned char. The scan covers padding as well as fields, so
    // it suits only plain data whose whole storage is expected to be zero.
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Compares field by field, so padding does not count here, unlike in AllBytesZero. A field left
// out of this list would go unchecked.
bool HeaderZero(const WAVEHDR& h) {
    return h.lpData == nullptr && h.dwBufferLength == 0 && h.dwBytesRecorded == 0 &&
           h.dwUser == 0 && h.dwFlags == 0 && h.dwLoops == 0 && h.lpNext == nullptr &&
           h.reserved == 0;
}

// Every field the records had from the start, as the program finds them before anything runs.
void ExpectStartValues() {
    // EXPECT rather than ASSERT lets one run report every field that differs. The list is kept by
    // hand, so a new field in a record needs its own line here.
    EXPECT_FALSE(Settings.Wav);
    EXPECT_EQ(Settings.SamplesPerSecond, 0);
    EXPECT_EQ(Settings.BitsPerSample, 0);
    EXPECT_EQ(Settings.Channels, 0);
    EXPECT_FALSE(Settings.MP3);
    EXPECT_EQ(Settings.BitRate, 0);
    EXPECT_EQ(Settings.Mode, 0);
    EXPECT_EQ(Settings.VBR, 0);
    EXPECT_EQ(Settings.MinBitRate, 0);
    EXPECT_EQ(Settings.MaxBitRate, 0);
    EXPECT_EQ(Settings.VBRQuality, 0);
    EXPECT_EQ(Settings.Copyright, 0);
    EXPECT_EQ(Settings.Original, 0);
    EXPECT_EQ(Settings.Private, 0);

    EXPECT_EQ(View.SortCode, 0);
    EXPECT_FALSE(View.ShowFileList || View.ClippingDetection || View.Envelope);
    EXPECT_EQ(View.FormHeight, 0);
    EXPECT_TRUE(View.Image1.empty() && View.Image2.empty());
    EXPECT_FALSE(View.Show1 || View.Show2);
    EXPECT_EQ(View.LeftColor, 0u);
    EXPECT_EQ(View.RightColor, 0u);
    // The OR of several integers is zero only if each of them is zero, so one check covers the
    // group, though a failure does not tell which field was set.
    EXPECT_EQ(View.LeftRed | View.LeftGreen | View.LeftBlue, 0);
    EXPECT_EQ(View.RightRed | View.RightGreen | View.RightBlue, 0);

    EXPECT_TRUE(Folders.CurrentFolder.empty());
    EXPECT_TRUE(Folders.PreviousFolder.empty());
    for (std::size_t i = 0; i < Folders.RecentFolders.size(); ++i) {
        EXPECT_TRUE(Folders.RecentFolders[i].empty()) << "recent folder " << i;
    }

    EXPECT_TRUE(Selection.CurrentFile.empty() && Selection.CurrentFileTitle.empty() &&
                Selection.SelectedFile.empty() && Selection.ConvertTarget.empty());

    EXPECT_EQ(FileList.FileCount, 0);
    EXPECT_TRUE(FileList.FileNames.empty() && FileList.FileTitles.empty() &&
                FileList.FileDurations.empty() && FileList.FileSizesKB.empty() &&
                FileList.FileDates.empty() && FileList.FileAges.empty() &&
                FileList.SortTaken.empty() && FileList.RowFiles.empty());

    EXPECT_EQ(Capture.WaveIn, nullptr);
    EXPECT_FALSE(Capture.DeviceOpen);
    for (std::size_t i = 0; i < Capture.WaveHeaders.size(); ++i) {
        EXPECT_TRUE(HeaderZero(Capture.WaveHeaders[i])) << "header " << i;
    }
    for (std::size_t i = 0; i < Capture.DeviceCaps.size(); ++i) {
        // The byte scan also finds leftovers behind the terminator of a name, which a comparison
        // of the text would miss.
        EXPECT_TRUE(AllBytesZero(Capture.DeviceCaps[i])) << "capability record " << i;
    }
    EXPECT_TRUE(Capture.DeviceName.empty());
    EXPECT_EQ(Capture.BufferSamples, 0);
    EXPECT_EQ(Capture.BlockAlign, 0);
    EXPECT_EQ(Capture.BytesPerSecond, 0);
    EXPECT_EQ(Capture.BufferBytes, 0);
    // Only emptiness counts as the start value; memory an array still holds is looked at in the
    // release test.
    EXPECT_TRUE(Capture.CaptureRing.empty());
    EXPECT_EQ(Capture.BufferSequence, 0);
    EXPECT_EQ(Capture.LastShownSequence, 0u);
    EXPECT_EQ(Capture.CurrentBuffer, 0);
    EXPECT_EQ(Capture.WaveFormat, nullptr);
    EXPECT_EQ(Capture.HalfRingBytes, 0);
    for (auto full : Capture.BufferFull) EXPECT_EQ(full, 0);
    for (const auto& name : Capture.DeviceNames) EXPECT_TRUE(name.empty());

    EXPECT_EQ(WavWriter.WavStream, nullptr);
    EXPECT_TRUE(AllBytesZero(WavWriter.WavHeader));
    EXPECT_EQ(WavWriter.DataSize, 0);
    EXPECT_EQ(Mp3Capture.LameSamples, 0);
    EXPECT_EQ(Mp3Capture.Mp3Stream, nullptr);

    EXPECT_EQ(Meter.ClipLeft | Meter.ClipRight | Meter.LevelLeft | Meter.LevelRight, 0);
    EXPECT_TRUE(Meter.LeftSamples.empty() && Meter.RightSamples.empty());
    EXPECT_EQ(Meter.StreamChartHeight | Meter.WaveChartWidth | Meter.WaveChartHeight, 0);
    EXPECT_EQ(Meter.WaveYScale, 0.0f);
    EXPECT_EQ(Meter.WaveXScale, 0.0f);

    EXPECT_FALSE(Transport.Playing || Transport.Recording || Transport.Paused ||
                 Transport.Converting || Transport.Minimized);
    EXPECT_EQ(Transport.ShownElapsedMs, 0);

    EXPECT_EQ(Playback.PlayStream, 0u);
    EXPECT_EQ(Playback.PlaySampleRate, 0);
    EXPECT_EQ(Playback.PlayChannels | Playback.PlayBits | Playback.PlayBlockAlign |
                  Playback.PlayBlockSamples,
              0);
    EXPECT_TRUE(Playback.DurationText.empty() && Playback.PlaybackBlock.empty());

    EXPECT_FALSE(Window.VistaOrLater || Window.HoverActive || Window.ImageTargetWave);
    EXPECT_EQ(Window.ScreenPPI | Window.InputIndex, 0);
    EXPECT_TRUE(Window.LastDeviceName.empty() && Window.StatusText.empty());
    EXPECT_TRUE(Window.IconWav == nullptr && Window.IconMP3 == nullptr &&
                Window.IconWMA == nullptr);

    EXPECT_EQ(Slider.PosSliderOrigin | Slider.VolSliderOrigin | Slider.SeekTarget, 0);
    EXPECT_EQ(Slider.PosScale, 0.0f);
    EXPECT_EQ(Slider.VolScale, 0.0f);
}

// Leaves a mark in every record, where a reset could miss one.
void Dirty() {
    Settings.Wav = true;
    Settings.SamplesPerSecond = 44100;
    Settings.VBR = -1;
    View.Image2 = "Background.gif";
    View.RightBlue = 255;
    Folders.RecentFolders[9] = "/tmp/ten";
    Folders.CurrentFolder = "/tmp";
    Selection.CurrentFile = "record001.wav";
    FileList.FileCount = 2;
    // Slot 0 stays empty and the files begin at index 1, so a FileCount of 2 goes with three
    // entries.
    FileList.FileNames = {"", "a.wav", "b.mp3"};
    Capture.DeviceOpen = true;
    Capture.WaveHeaders[39].dwBytesRecorded = 17640;
    Capture.WaveHeaders[0].dwUser = 40;
    // Six bytes are the five letters and the terminating null.
    std::memcpy(Capture.DeviceCaps[0].szPname, "stray", 6);
    Capture.DeviceCaps[11].dwFormats = 0xFFFFF;
    Capture.CurrentBuffer = -1;
    // 705600 bytes are 40 buffers of 17640, the size marked in the header above; at 44100 Hz, 16
    // bits and stereo (176400 bytes a second) that is 4 s in buffers of 0.1 s.
    Capture.CaptureRing.assign(705600, 1);
    // The new structure is itself all zero; the mark is the pointer being non-null.
    Capture.WaveFormat = std::make_unique<WAVEFORMATEX>();
    Capture.DeviceNames[100] = "last";
    WavWriter.WavHeader[43] = 9;
    Mp3Capture.LameSamples = 1152;
    Meter.LeftSamples.assign(8820, 3);
    Meter.WaveXScale = 0.5f;
    Transport.Recording = true;
    Playback.PlayStream = 7;
    Playback.DurationText = "00:01:02";
    Window.StatusText = "Monitoring";
    Slider.SeekTarget = 1000;
}

// Defined first because GoogleTest runs a suite in order of definition unless told to shuffle;
// after another test it would see reset values instead of the initial ones.
TEST(SharedState, EveryRecordStartsZeroed) {
    ExpectStartValues();
}

TEST(SharedState, ResetBringsEveryRecordBackToItsStartValues) {
    Dirty();
    ResetSharedState();
    ExpectStartValues();
}

// At exit the texts and growable arrays are freed; handles, numbers and the device's records
// are left to the modules that own them.
TEST(SharedState, ReleaseFreesTextsAndArraysOnly) {
    ResetSharedState();
    Dirty();
    // 200 characters exceed the inline buffer of common std::string implementations, so these
    // texts own heap memory whose release can be observed.
    const std::string long_text(200, 'x');
    Folders.CurrentFolder = long_text;
    Capture.DeviceName = long_text;
    Capture.DeviceNames[100] = long_text;
    Window.StatusText = long_text;
    ReleaseSharedState();

    const std::string empty;
    for (const std::string* text :
         {&Folders.CurrentFolder, &Folders.RecentFolders[9], &Selection.CurrentFile,
          &Capture.DeviceName, &Capture.DeviceNames[100], &Window.StatusText,
          &Playback.DurationText, &View.Image2}) {
        EXPECT_TRUE(text->empty());
        // An empty string may report a non-zero capacity, its inline buffer, so the limit is taken
        // from a fresh one. A mere clear() would typically keep room for the 200 characters and
        // fail here.
        EXPECT_LE(text->capacity(), empty.capacity()) << "the text's memory is freed";
    }
    // clear() leaves a vector's capacity unchanged, so zero shows that the storage itself was
    // given up.
    EXPECT_EQ(FileList.FileNames.capacity(), 0u);
    EXPECT_EQ(Capture.CaptureRing.capacity(), 0u);
    EXPECT_EQ(Meter.LeftSamples.capacity(), 0u);

    EXPECT_TRUE(Capture.DeviceOpen);
    EXPECT_NE(Capture.WaveFormat, nullptr);
    EXPECT_EQ(Capture.WaveHeaders[39].dwBytesRecorded, 17640u);
    EXPECT_EQ(Capture.DeviceCaps[11].dwFormats, 0xFFFFFu);
    // The count outlives the names: after the release it still says 2 while FileNames is empty, so
    // it no longer bounds an index into them.
    EXPECT_EQ(FileList.FileCount, 2);
    EXPECT_EQ(Settings.SamplesPerSecond, 44100);
    EXPECT_EQ(Playback.PlayStream, 7u);
    EXPECT_TRUE(Transport.Recording);
    // The release leaves flags, numbers and WaveFormat set, so a full reset is still needed before
    // another test uses the records.
    ResetSharedState();
}

}  // namespace
