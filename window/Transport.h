// The transport of the main window: record, restart, pause and resume, stop and play, the name
// of the next recording, the three global hot keys, and the 100 ms recording timer that polls
// the capture, feeds the level display from a playing file and advances the recording clock.
// Everything runs on the window thread and acts on the shared records and on Form1's
// components (skipped while there is no main window, as in tests of the logic alone).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The ids the three hot keys are registered under.
constexpr int kHotKeyRecord = 101;  // F5
constexpr int kHotKeyPause = 102;   // F7
constexpr int kHotKeyStop = 103;    // F9

// Counters of recording file names: record001 up to record100000.
constexpr std::int32_t kFirstRecordNumber = 1;
constexpr std::int32_t kLastRecordNumber = 100000;

// Why a record command is refused when there is no recordings folder.
inline constexpr const char* kNoRecordingsFolderMessage =
    "No recording can start: there is no recordings folder. Choose a folder for the recordings "
    "first.";

// The system calls the transport makes; tests put their own in. An empty entry stands for the
// system's own: GetTickCount, GetDriveTypeA of the folder, and whether a directory entry of that
// name exists.
struct TransportSystemCalls {
    std::function<std::uint32_t()> TickCount{};
    std::function<std::uint32_t(const std::string& folder)> DriveType{};
    std::function<bool(const std::string& path)> FileExists{};
};
extern TransportSystemCalls TransportSystem;

// The record button and F5: starts a WAV or MP3 recording into the next free file name. Refused
// while recording or playing, without a wave-input device, while another start or a stop is
// under way, once an exit or a restart of the program has begun, when there is no recordings
// folder (kNoRecordingsFolderMessage), and when the folder lies on an optical drive ("Can not
// save to CDROM drive"). A recording format the device refuses starts nothing.
void StartRecording();
// The restart button: the running recording starts again at the beginning of the same file.
void RestartRecording();
// The pause button and F7: pauses or resumes the recording or the playback.
void TogglePause();
// The stop button, F9 and the choice of another file: ends the recording or the playback.
void StopAll();
// Ends a playback, paused or not, as the stop button does: the pause is over, the stream is
// stopped and released, and the volume thumb stands for the recording input again. Does nothing
// while no file plays.
void StopPlayback();
// The play button: plays CurrentFile when nothing records or plays.
void PlayIfIdle();
// Ends a running recording, brings monitoring back and lists the folder again.
void StopRecording();
// Ends a recording still running when the program goes by a way that did not stop it: the
// file gets its final sizes and is closed, as a stop leaves it; no messages run, and neither
// monitoring nor the file list comes back.
void FinishRecordingAtExit();
// Sets CurrentFile and CurrentFileTitle to the first free "record" name of CurrentFolder (the
// counter free under both extensions); false, leaving both as they were, when none is free.
bool NextRecordFileName();
// Shows ShownElapsedMs in ElapsedText and the time labels LabTime and LabTime0.
void ShowElapsedTime();
// Whether StartRecording is between its first and its last step (it lets window messages run).
bool RecordingStartUnderWay();
// Whether StopRecording is between its first and its last step (it lets window messages run).
bool RecordingStopUnderWay();

// The recording file name of counter n with the given extension: "record001.wav".
std::string RecordFileTitle(std::int32_t n, const std::string& extension);
// The text of a time in milliseconds, read as unsigned: "hh:mm:ss", each part its first two
// digits, the milliseconds dropped.
std::string ElapsedTimeText(std::uint32_t ms);

// The bodies of TForm1's recording timer and hot-key handler.
void RecordingTimerTick();
void DispatchHotKey(std::uintptr_t id);
