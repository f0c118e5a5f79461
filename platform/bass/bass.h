// The audio-library calls the window and the file list use: file playback with position, length,
// pause and volume, the samples now being heard, and the recording inputs of the capture device.
// Handles are 32-bit numbers; true is passed as -1. Only the window thread calls these.
#pragma once

#include <cstdint>

using BOOL = std::int32_t;
using QWORD = std::uint64_t;
using HSTREAM = std::uint32_t;
using HCHANNEL = std::uint32_t;
using DWORD = std::uint32_t;

constexpr DWORD BASS_SAMPLE_8BITS = 1;

// BASS_ChannelIsActive results.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// What a call answers when it fails: -1 from the 32-bit ones (BASS_RecordGetInput,
// BASS_ChannelGetData, ...), -1 from the lengths and positions.
constexpr DWORD kBassFailed = 0xFFFFFFFF;
constexpr QWORD kBassNoLength = ~QWORD{0};

// Recording-input flags.
constexpr DWORD BASS_INPUT_OFF = 0x10000;
constexpr DWORD BASS_INPUT_ON = 0x20000;
constexpr DWORD BASS_INPUT_LEVEL = 0x40000;

struct BASS_CHANNELINFO {
    DWORD freq;   // sample rate, Hz
    DWORD chans;  // channels
    DWORD flags;  // BASS_SAMPLE_8BITS for 8-bit samples
    DWORD ctype;  // kind of stream: 1 WAV, 2 MP3
};

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, void* clsid);
BOOL BASS_Free();

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);

QWORD BASS_ChannelGetLength(DWORD handle);
QWORD BASS_ChannelGetPosition(DWORD handle);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

BOOL BASS_SetVolume(DWORD volume);
DWORD BASS_GetVolume();

BOOL BASS_RecordInit(int device);
BOOL BASS_RecordSetDevice(DWORD device);
BOOL BASS_RecordFree();
DWORD BASS_RecordGetInput(int input);
BOOL BASS_RecordSetInput(int input, DWORD setting);
const char* BASS_RecordGetInputName(int input);
