/*
 * Defines the one instance of each state record that the modules share, and empties them in two
 * ways. Release at exit frees only texts and arrays, while a reset replaces whole records.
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
GridState Grid;

namespace {

template <typename T>
void Release(T& value) {
    // The temporary takes over the old storage and frees it when the statement ends; clear() could
    // keep the capacity allocated.
    T().swap(value);
}

}  // namespace

// FileCount keeps its value while the list arrays become empty, so a sort needs a new ScanFolder
// first. FileAges and SortTaken are left to ReleaseFilesState.
void ReleaseSharedState() {
    Release(Folders.CurrentFolder);
    Release(Folders.PreviousFolder);
    for (auto& f : Folders.RecentFolders) Release(f);
    Release(Selection.CurrentFile);
    Release(Selection.CurrentFileTitle);
    Release(Selection.SelectedFile);
    Release(Selection.ConvertSource);
    Release(Selection.ConvertTarget);
    Release(Capture.DeviceName);
    for (auto& n : Capture.DeviceNames) Release(n);
    Release(Window.StatusText);
    Release(Window.ElapsedText);
    Release(Window.LastDeviceName);
    Release(Window.InputCaption);
    Release(Window.FailedMonitorDevice);
    Release(Playback.DurationText);
    Release(View.Image1);
    Release(View.Image2);
    Release(FileList.FileNames);
    Release(FileList.FileTitles);
    Release(FileList.FileDurations);
    Release(FileList.FileSizesKB);
    Release(FileList.FileDates);
    Release(FileList.RowFiles);
    Release(Capture.CaptureRing);
    Release(Mp3Capture.Mp3Ring);
    Release(Meter.LeftSamples);
    Release(Meter.RightSamples);
    Release(Playback.PlaybackBlock);
}

// Raw handles such as WaveIn and PlayStream are overwritten, not closed, so close them beforehand.
void ResetSharedState() {
    Settings = RecordingSettings();
    View = ViewSettings();
    Folders = FolderState();
    Selection = FileSelection();
    FileList = FileListState();
    Capture = CaptureState();
    // Destroys any open WavStream and restores the nonzero defaults: SizeLimit 4294967259,
    // BacklogSeconds 60.
    WavWriter = WavWriterState();
    Mp3Capture = Mp3CaptureState();
    Mp3Encoder = Mp3EncoderState();
    Meter = MeterState();
    Transport = TransportState();
    Playback = PlaybackState();
    Window = WindowState();
    Slider = SliderState();
    Grid = GridState();
}
