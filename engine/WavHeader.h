// The WAV file's byte layout, in one place: the 44-byte header a recording writes (RIFF, a
// 16-byte "fmt " chunk of PCM, the data chunk's head), the reading of any PCM WAV file's chunks
// for the conversion, and the little-endian helpers both use. Fields are written and read byte
// by byte, so the layout does not depend on the machine's byte order or a struct's padding.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Classes.h"

// The header a recording writes, and where its two size fields lie in it.
constexpr std::int64_t kWavHeaderBytes = 44;
constexpr std::int64_t kWavRiffSizeAt = 4;   // data bytes + 36
constexpr std::int64_t kWavDataSizeAt = 40;  // data bytes
// The largest data chunk a WAV file can describe: its RIFF size (data + 36) is 32 bits.
constexpr std::int64_t kWavDataLimit = 0xFFFFFFFFll - 36;

std::uint16_t Le16(const std::uint8_t* p);
std::uint32_t Le32(const std::uint8_t* p);
void PutLe16(std::uint8_t* p, std::uint16_t v);
void PutLe32(std::uint8_t* p, std::uint32_t v);

// The RIFF size field of a file of the given data bytes.
std::uint32_t WavRiffSize(std::uint32_t dataBytes);

// The PCM format a recording's header describes.
struct WavPcmFormat {
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;  // bytes a frame
};

// Fills the kWavHeaderBytes of header for PCM audio of that format and data size.
void FillWavHeader(std::uint8_t* header, const WavPcmFormat& format, std::uint32_t dataBytes);

// The sample format of a WAV source as its "fmt " and "data" chunks give it.
struct WavSourceFormat {
    std::uint16_t formatTag = 0;  // 1 PCM (also for the extensible form with PCM samples)
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::int64_t dataOffset = 0;
    std::int64_t dataBytes = 0;
};
// Reads the chunks of an open WAV file. Returns an empty text when the file can be encoded
// (8- or 16-bit PCM, one or two channels, with a data chunk), else what is wrong with it.
std::string ReadWavSourceFormat(TFileStream& file, WavSourceFormat& format);
