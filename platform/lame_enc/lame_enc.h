// The MP3 encoder library's interface: a stream encoder opened from a configuration record, fed
// chunks of 16-bit PCM samples, flushed and closed. The program loads the library at run time and
// looks the entry points up by name; the record and result codes below are what both sides agree
// on, byte for byte. The result codes, the constants and the BE_VERSION layout are those of
// LAME's own interface header for this form of library (Dll/BladeMP3EncDLL.h in LAME's sources).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the record is read as little-endian");

using BE_ERR = std::uint32_t;
// A stream handle is a small number, never a pointer, so that a stale or made-up handle is
// recognised and refused instead of being followed.
using HBE_STREAM = std::uint32_t;

constexpr BE_ERR BE_ERR_SUCCESSFUL = 0x00000000;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 0x00000001;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 0x00000002;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 0x00000003;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 0x00000004;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 0x00000005;

// dwConfig: the LAME form of the record.
constexpr std::uint32_t BE_CONFIG_LAME = 256;
constexpr std::uint32_t BE_CONFIG_VERSION = 1;

// nMode
constexpr std::int32_t BE_MP3_MODE_STEREO = 0;
constexpr std::int32_t BE_MP3_MODE_JSTEREO = 1;
constexpr std::int32_t BE_MP3_MODE_DUALCHANNEL = 2;
constexpr std::int32_t BE_MP3_MODE_MONO = 3;

// dwMpegVersion
constexpr std::uint32_t MPEG2 = 0;
constexpr std::uint32_t MPEG1 = 1;

// nPreset
constexpr std::int32_t LQP_NOPRESET = -1;

// nVbrMethod
constexpr std::int32_t VBR_METHOD_NONE = -1;
constexpr std::int32_t VBR_METHOD_DEFAULT = 0;
constexpr std::int32_t VBR_METHOD_OLD = 1;
constexpr std::int32_t VBR_METHOD_NEW = 2;
constexpr std::int32_t VBR_METHOD_MTRH = 3;
constexpr std::int32_t VBR_METHOD_ABR = 4;

// The configuration record, LAME form, version 1: 331 bytes, packed, little-endian. The 32-bit
// booleans are 0 for off and any other value for on.
#pragma pack(push, 1)
struct BE_CONFIG {
    std::uint32_t dwConfig;         // 0: BE_CONFIG_LAME
    std::uint32_t dwStructVersion;  // 4: 1
    std::uint32_t dwStructSize;     // 8: 331
    std::uint32_t dwSampleRate;     // 12: input rate, Hz
    std::uint32_t dwReSampleRate;   // 16: output rate, Hz; 0 lets the encoder choose
    std::int32_t nMode;             // 20: BE_MP3_MODE_*
    std::uint32_t dwBitrate;        // 24: CBR rate, or the VBR minimum, kbit/s
    std::uint32_t dwMaxBitrate;     // 28: VBR maximum, kbit/s
    std::int32_t nPreset;           // 32: LQP_NOPRESET
    std::uint32_t dwMpegVersion;    // 36: MPEG1 or MPEG2 (the encoder follows the rate)
    std::uint32_t dwPsyModel;       // 40
    std::uint32_t dwEmphasis;       // 44: 0 none, 1 50/15 us, 3 CCITT J.17
    std::uint32_t bPrivate;         // 48
    std::uint32_t bCRC;             // 52
    std::uint32_t bCopyright;       // 56
    std::uint32_t bOriginal;        // 60
    std::uint32_t bWriteVBRHeader;  // 64: 0 writes no information frame; other values
                                    //     leave the first frame blank for one
    std::uint32_t bEnableVBR;       // 68
    std::int32_t nVBRQuality;       // 72: 0 (best) to 9
    std::uint32_t dwVbrAbr_bps;     // 76: average rate for VBR_METHOD_ABR, bit/s
    std::int32_t nVbrMethod;        // 80: VBR_METHOD_*
    std::uint32_t bNoRes;           // 84: bit reservoir off
    std::uint32_t bStrictIso;       // 88
    std::uint16_t nQuality;         // 92: quality 0-9 in the low byte, its complement in the high
    std::uint8_t btReserved[237];   // 94: zero
};
#pragma pack(pop)
static_assert(sizeof(BE_CONFIG) == 331);
static_assert(offsetof(BE_CONFIG, nMode) == 20);
static_assert(offsetof(BE_CONFIG, dwMpegVersion) == 36);
static_assert(offsetof(BE_CONFIG, bWriteVBRHeader) == 64);
static_assert(offsetof(BE_CONFIG, bNoRes) == 84);
static_assert(offsetof(BE_CONFIG, nQuality) == 92);
static_assert(offsetof(BE_CONFIG, btReserved) == 94);

constexpr std::size_t BE_MAX_HOMEPAGE = 128;

// What beVersion reports: this library's version, the encoder engine's version and its build date.
#pragma pack(push, 1)
struct BE_VERSION {
    std::uint8_t byDLLMajorVersion;
    std::uint8_t byDLLMinorVersion;
    std::uint8_t byMajorVersion;
    std::uint8_t byMinorVersion;
    std::uint8_t byDay;
    std::uint8_t byMonth;
    std::uint16_t wYear;
    char zHomepage[BE_MAX_HOMEPAGE + 1];
    std::uint8_t byAlphaLevel;
    std::uint8_t byBetaLevel;
    std::uint8_t byMMXEnabled;
    std::uint8_t btReserved[125];
};
#pragma pack(pop)
static_assert(sizeof(BE_VERSION) == 265);

// The entry points, as the program looks them up by name.
using BEINITSTREAM = BE_ERR (*)(BE_CONFIG* pbeConfig, std::uint32_t* dwSamples,
                                std::uint32_t* dwBufferSize, HBE_STREAM* phbeStream);
using BEENCODECHUNK = BE_ERR (*)(HBE_STREAM hbeStream, std::uint32_t nSamples,
                                 std::int16_t* pSamples, std::uint8_t* pOutput,
                                 std::uint32_t* pdwOutput);
using BEDEINITSTREAM = BE_ERR (*)(HBE_STREAM hbeStream, std::uint8_t* pOutput,
                                  std::uint32_t* pdwOutput);
using BECLOSESTREAM = BE_ERR (*)(HBE_STREAM hbeStream);
using BEVERSION = void (*)(BE_VERSION* pbeVersion);

#define LAME_ENC_API extern "C" __attribute__((visibility("default")))

// Opens a stream. On success *dwSamples is the chunk size in 16-bit samples over all channels
// (the encoder's frame size times the channels), *dwBufferSize the output buffer that one chunk
// or the flush can fill in the worst case, and *phbeStream the stream.
LAME_ENC_API BE_ERR beInitStream(BE_CONFIG* pbeConfig, std::uint32_t* dwSamples,
                                 std::uint32_t* dwBufferSize, HBE_STREAM* phbeStream);
// Encodes up to one chunk of samples (interleaved for two channels). *pdwOutput bytes of MP3
// data, possibly none, are placed in pOutput.
LAME_ENC_API BE_ERR beEncodeChunk(HBE_STREAM hbeStream, std::uint32_t nSamples,
                                  std::int16_t* pSamples, std::uint8_t* pOutput,
                                  std::uint32_t* pdwOutput);
// Flushes the encoder: the remaining MP3 data. No chunk can be encoded afterwards.
LAME_ENC_API BE_ERR beDeinitStream(HBE_STREAM hbeStream, std::uint8_t* pOutput,
                                   std::uint32_t* pdwOutput);
// Ends the stream; the handle is no longer valid.
LAME_ENC_API BE_ERR beCloseStream(HBE_STREAM hbeStream);
LAME_ENC_API void beVersion(BE_VERSION* pbeVersion);
