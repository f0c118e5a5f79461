/*
 * Holds the one instance of each state record the modules share and empties them in two ways: at
 * exit by freeing the listed texts and arrays while counts, flags and handles stay, in tests by
 * overwriting whole records.
 */
#include "engine/global.h"

RecordingSettings Settings;
ViewSettings View;
FolderState Folders;
FileSelection Selection;
FileListState FileList;
CaptureState Capture;
WavWriterState WavWriter;
Mp3CaptureState Mp3Capture;
Mp3EncoderState Mp3Encoder;
MeterState Meter;
TransportState Transport;
PlaybackState Playback;
WindowState Window;
SliderState Slider;

namespace {

// clear() would keep the capacity; the swap hands the old storage to a temporary, which frees it
// when the statement ends.
template <typename T>
void release(T& value) {
    T().swap(value);
}

}  // namespace

// FileCount keeps its value while the arrays it counts become empty, so no list code may run
// afterwards. FileAges and SortTaken are freed by ReleaseFilesState.
void ReleaseSharedState() {
    release(Folders.CurrentFolder);
    release(Folders.PreviousFolder);
    for (auto& f : Folders.RecentFolders) release(f);
    release(Selection.CurrentFile);
    release(Selection.CurrentFileTitle);
    release(Selection.SelectedFile);
    release(Selection.ConvertTarget);
    release(Capture.DeviceName);
    for (auto& n : Capture.DeviceNames) release(n);
    release(Window.StatusText);
    release(Window.ElapsedText);
    release(Window.LastDeviceName);
    release(Window.InputCaption);
    release(Window.FailedMonitorDevice);
    release(Playback.DurationText);
    release(View.Image1);
    release(View.Image2);
    release(FileList.FileNames);
    release(FileList.FileTitles);
    release(FileList.FileDurations);
    release(FileList.FileSizesKB);
    release(FileList.FileDates);
    release(FileList.RowFiles);
    release(Capture.CaptureRing);
    release(Mp3Capture.Mp3Ring);
    release(Meter.LeftSamples);
    release(Meter.RightSamples);
    release(Playback.PlaybackBlock);
}

// The assignments destroy owned streams and formats, but handles such as WaveIn and PlayStream are
// merely zeroed, so close them beforehand.
void ResetSharedState() {
    Settings = RecordingSettings();
    View = ViewSettings();
    Folders = FolderState();
    Selection = FileSelection();
    FileList = FileListState();
    Capture = CaptureState();
    WavWriter = WavWriterState();
    Mp3Capture = Mp3CaptureState();
    Mp3Encoder = Mp3EncoderState();
    Meter = MeterState();
    Transport = TransportState();
    Playback = PlaybackState();
    Window = WindowState();
    Slider = SliderState();
}
