// Test helpers for MP3 data: decoding with libmpg123, walking the frame headers, and measuring
// the pitch and level of decoded sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testmp3 {

struct Decoded {
    bool ok = false;
    std::string error;
    long rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    // One channel's samples.
    std::vector<std::int16_t> Channel(int c) const;
};

Decoded Decode(const std::vector<std::uint8_t>& mp3);

struct FrameHeader {
    std::size_t offset = 0;
    std::size_t length = 0;  // bytes of the whole frame
    int version = 0;         // 10 MPEG-1, 20 MPEG-2, 25 MPEG-2.5
    int layer = 0;
    bool crc = false;
    int bitrate = 0;  // kbit/s
    int sampleRate = 0;
    bool padding = false;
    bool privateBit = false;
    int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    int samplesPerFrame = 0;
};

// Reads a frame header at the offset; false when there is no valid layer III header there.
bool ParseHeader(const std::vector<std::uint8_t>& data, std::size_t offset, FrameHeader& out);

// The frames back to back from the start; complete is true when they cover every byte.
struct FrameWalk {
    std::vector<FrameHeader> frames;
    bool complete = false;
};
FrameWalk WalkFrames(const std::vector<std::uint8_t>& data);

// Whether the first frame is an information frame ("Xing" or "Info" in its side data).
bool HasInfoFrame(const std::vector<std::uint8_t>& data);
// Whether an ID3v1 ("TAG" 128 bytes from the end) or ID3v2 ("ID3" at the start) tag is present.
bool HasTag(const std::vector<std::uint8_t>& data);

// Whether a decoded length fits an input of that many frames (MPEG-1 layer III, 1152 frames per
// MP3 frame): the encoder's and the decoder's delay (576 + 529) in front, and at the end the
// encoder's flush padding and the rest of the last frame, together less than two frames.
bool DecodedLengthFits(std::size_t decoded, std::size_t input);

// The frequency of a steady tone, by counting rising zero crossings of the samples.
double ToneFrequency(const std::vector<std::int16_t>& samples, long rate);
double Rms(const std::vector<std::int16_t>& samples);

std::vector<std::uint8_t> ReadFile(const std::string& path);

}  // namespace testmp3
