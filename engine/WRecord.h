// Wave-input capture: the ring of 40 buffers on device 0, monitoring, the device list, and the
// WAV file that a recording appends the ring's completed halves to. The poll hands each half to
// the file's writer thread (a copy) and goes on; the writer's failures come back at the next poll.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/WavHeader.h"
#include "engine/global.h"

// Values of CaptureState::BufferClass.
constexpr std::int8_t kBufferUnclassified = 0;  // queued, or full but not yet looked at
constexpr std::int8_t kBufferToWrite = 1;       // found full while the recording ran
constexpr std::int8_t kBufferDropped = 2;       // found full while paused

// What the WAV writer asks of the window, which puts its own in when a recording starts; tests
// put theirs in. An empty entry does nothing.
struct WRecordWindowCalls {
    // After a WAV recording ended by itself (size limit, write failure, a restart that could not
    // create the file again), once the file is closed and monitoring runs again: the window
    // rescans the folder and clears the status text there, as after a stop.
    std::function<void()> RecordingEnded{};
};
extern WRecordWindowCalls WRecordWindow;

// Reads the names and capabilities of devices 0 to 10 into DeviceNames and DeviceCaps.
void ListCaptureDevices();
// The number of the listed device with exactly this name (the last one when several match);
// 0, the default device, when none matches.
std::int32_t FindCaptureDevice(const std::string& name);

// Opens device 0 for monitoring (44100 Hz, 16 bits, stereo) and queues the whole ring.
void OpenMonitor();
// Opens device 0 in the format of RecordingSettings and queues the whole ring.
void OpenCaptureDevice();
void CloseCaptureDevice();
// Whether device 0 is open in the format of RecordingSettings (OpenCaptureDevice succeeded).
bool CaptureOpenInRecordingFormat();
// Gives buffer i the next sequence number and queues it on the open device.
void QueueCaptureBuffer(std::int32_t i);

// The 100 ms poll: analyses and shows the newest full buffer, appends every completed half of
// the ring to a running WAV recording and queues it again.
void PollCapture();
void FlushLowerHalf();
void FlushUpperHalf();
// Draws the last analysed block into the waveform and stream charts.
void UpdateDisplays();

// Fills WavHeader from the recording format and DataSize.
void BuildWavHeader();
// Starts the WAV recording on the device OpenCaptureDevice opened: CurrentFile is created with
// an empty-file header. When the file cannot be created (a file of that name exists already
// included: it is left as it is), no recording starts, the device goes back to monitoring and a
// message names the file and the reason.
void StartWavRecording();
// Appends the full buffers not yet written, writes the final header and closes the file.
void StopWavRecording();
// The restart of a running WAV recording: the file is closed and created afresh with the stored
// header (zero sizes); what the ring and the device hold from before is not written. When the file
// cannot be created again, the recording ends and monitoring comes back.
void RestartWavFile();
// Waits until the WAV file's writer thread has done all it was handed; a failure it met ends
// the recording now, as the next poll would end it. The stop waits the same way.
void WaitForWavWriter();
// The polls of 100 ms in a row in which a recording's handle may deliver nothing before its
// device counts as gone (a source suspended or stuck for good): five seconds, well above the
// two seconds a live source that hands its audio over in blocks (the server's sine source)
// keeps quiet between them.
constexpr std::int32_t kSilentInputPolls = 50;
// A recording's poll notes where its handle stands: a position that moved (a reset's 0 too)
// starts the count of still polls afresh.
void NoteInputProgress(HWAVEIN handle, InputProgress& progress);
// Whether the device the running recording captures from has gone: its handle says so (the
// source removed, the stream ended by the server, the server lost), or it has delivered nothing
// for kSilentInputPolls polls. The status tick then ends the recording, keeping what it holds.
bool RecordingInputLost();

// Marks each full buffer not yet classified as recorded or paused by Paused as it stands; the
// pause and stop commands call it before they change Paused.
void ClassifyFullBuffers();
