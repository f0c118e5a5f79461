/*
 * Builds the header of a PCM WAV file and reads the format of an existing one back, both through
 * the little-endian helpers, so the byte order of the machine doesn't matter. Writing fills a
 * caller's buffer from a format and a data size. Reading walks the file's chunks, then accepts or
 * refuses what it found. The result is an empty string on success, otherwise a clause giving the
 * reason, for the caller to put into a message.
 */
#include "engine/WavHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Tag 2 with two channels at 22050 Hz gives "compressed (format 0x0002) with 2 channels at 22050
// Hz".
std::string Describe(const WavSourceFormat& f) {
    std::string kind;
    switch (f.formatTag) {
        case 1:
            kind = std::to_string(f.bitsPerSample) + "-bit PCM";
            break;
        case 3:
            kind = std::to_string(f.bitsPerSample) + "-bit floating-point";
            break;
        default: {
            char tag[16];
            std::snprintf(tag, sizeof tag, "0x%04X", f.formatTag);
            kind = std::string("compressed (format ") + tag + ")";
        }
    }
    return kind + " with " + std::to_string(f.channels) +
           (f.channels == 1 ? " channel" : " channels") + " at " + std::to_string(f.sampleRate) +
           " Hz";
}

}  // namespace

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would
    // reach the sign bit. 44 AC 00 00 gives 44100.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The RIFF size leaves out its own eight leading bytes, so the 44-byte header counts as 36. The
// sum is 32-bit and holds up to 0xFFFFFFDB data bytes.
std::uint32_t WavRiffSize(std::uint32_t dataBytes) {
    return dataBytes + 36;
}

// The caller's buffer must have room for 44 bytes. With dataBytes 0 this is the header of an empty
// file.
void FillWavHeader(std::uint8_t* h, const WavPcmFormat& format, std::uint32_t dataBytes) {
    std::memcpy(h + 0, "RIFF", 4);
    PutLe32(h + kWavRiffSizeAt, WavRiffSize(dataBytes));
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);  // PCM
    PutLe16(h + 22, format.channels);
    PutLe32(h + 24, format.samplesPerSecond);
    // Bytes per second: 16-bit stereo at 44100 Hz gives 4 * 44100 = 176400.
    PutLe32(h + 28, std::uint32_t{format.blockAlign} * format.samplesPerSecond);
    PutLe16(h + 32, format.blockAlign);
    PutLe16(h + 34, format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + kWavDataSizeAt, dataBytes);
}

// Moves the file position and doesn't restore it. After a refusal, format may be partly filled.
std::string ReadWavSourceFormat(TFileStream& file, WavSourceFormat& format) {
    format = WavSourceFormat{};
    const std::int64_t size = file.Size();
    std::uint8_t riff[12];
    file.Seek(0, TSeekOrigin::soBeginning);
    if (size < 12 || file.Read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return "it is not a WAV file";
    }
    bool haveFormat = false, haveData = false;
    std::int64_t at = 12;
    // The two chunks may come in either order, with others between them; the first of each kind
    // counts.
    while (at + 8 <= size && !(haveFormat && haveData)) {
        std::uint8_t head[8];
        file.Seek(at, TSeekOrigin::soBeginning);
        if (file.Read(head, 8) != 8) break;
        const std::uint32_t chunkSize = Le32(head + 4);
        const std::int64_t body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0 && !haveFormat) {
            std::uint8_t f[40] = {};
            std::int64_t want = std::min<std::int64_t>(chunkSize, sizeof f);
            // The 16 basic bytes are required; of a longer chunk at most 40 are read.
            if (want < 16 || file.Read(f, want) != want) return "its format chunk is damaged";
            format.formatTag = Le16(f);
            format.channels = Le16(f + 2);
            format.sampleRate = Le32(f + 4);
            format.bitsPerSample = Le16(f + 14);
            // The extensible form names the sample kind in its sub-format.
            if (format.formatTag == 0xFFFE && want >= 26) format.formatTag = Le16(f + 24);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
            format.dataOffset = body;
            std::int64_t bytes = chunkSize;
            // A recording that never got its final header (a crash, or a writer that fills in
            // the sizes only at its end) says 0 for its data, whatever its RIFF size says: the
            // samples run to the end of the file. A chunk longer than the file ends with it.
            if (bytes == 0) bytes = size - body;
            format.dataBytes = std::max<std::int64_t>(0, std::min(bytes, size - body));
            haveData = true;
            if (chunkSize == 0) break;  // nothing follows the samples
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: body 20 with
        // size 5 leads to 26. The sum is 64-bit and can't wrap on a huge size.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) return "it has no format chunk";
    // Tested before the missing data chunk, so an unsupported format is the reason given when both
    // apply.
    if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.channels < 1 || format.channels > 2 || format.sampleRate == 0) {
        return "it holds " + Describe(format) +
               "; only 8- or 16-bit PCM with one or two channels can be converted";
    }
    if (!haveData) return "it has no data chunk";
    // The counters are 32-bit: the sample data ends within the first 4 GB, as in any WAV file.
    format.dataBytes = std::min<std::int64_t>(format.dataBytes, 0xFFFFFFFFll - format.dataOffset);
    return {};
}
