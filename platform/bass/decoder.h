// Decoders of the files the library plays: WAV through libsndfile, MP3 through libmpg123. Each
// gives the file's PCM as the stream format says, from any frame on. Internal to this folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/bass/backend.h"

namespace bass {

// BASS_CHANNELINFO.ctype values.
constexpr std::uint32_t kTypeWav = 1;
constexpr std::uint32_t kTypeMp3 = 2;

class Decoder {
  public:
    virtual ~Decoder() = default;
    const Format& format() const { return format_; }
    std::uint64_t Frames() const { return frames_; }
    std::uint32_t Type() const { return type_; }
    // Decodes up to frames frames into out; 0 at the end of the file or on a read error.
    virtual std::size_t Read(std::uint8_t* out, std::size_t frames) = 0;
    // The next Read starts at this frame (at most Frames()).
    virtual bool Seek(std::uint64_t frame) = 0;

  protected:
    Format format_;
    std::uint64_t frames_ = 0;
    std::uint32_t type_ = 0;
};

// The stream formats the library takes: what the output can play.
bool PlayableFormat(const Format& format);

std::unique_ptr<Decoder> OpenWav(const char* path);
std::unique_ptr<Decoder> OpenMp3(const char* path);
// The file's decoder, WAV first; null when the file is neither.
std::unique_ptr<Decoder> OpenDecoder(const char* path);

}  // namespace bass
