// WAV files through libsndfile: 8-bit files as unsigned 8-bit samples, every other sample kind
// as signed 16-bit. A recording that never got its final sizes is read by the chunk rules of
// the conversion (engine/WavHeader), so that the list, the playback and the conversion agree.
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/WavHeader.h"
#include "platform/bass/decoder.h"
#include "platform/vcl/Classes.h"

namespace bass {

namespace {

// Sixteen-bit samples land in the caller's byte buffer as native shorts with no byte swap, so the
// build stops on a host where the low byte does not come first.
static_assert(std::endian::native == std::endian::little, "samples are passed on as they lie");

class WavDecoder : public Decoder {
  public:
    WavDecoder(SNDFILE* file, const SF_INFO& info, bool eightBit, bool floating)
        : file_(file), floating_(floating) {
        format_.rate = static_cast<std::uint32_t>(info.samplerate);
        format_.channels = static_cast<std::uint16_t>(info.channels);
        format_.bits = eightBit ? 8 : 16;
        frames_ = static_cast<std::uint64_t>(info.frames);
        type_ = kTypeWav;
    }
    // The samples of a file whose sizes do not count them, as raw PCM from the given frames on.
    WavDecoder(SNDFILE* raw, const SF_INFO& info, bool eightBit, std::uint64_t frames)
        : WavDecoder(raw, info, eightBit, false) {
        frames_ = frames;
    }
    ~WavDecoder() override { sf_close(file_); }

    std::size_t Read(std::uint8_t* out, std::size_t frames) override {
        // Must be tested before the width: float files also have bits == 16 and would otherwise
        // take the unscaled short path.
        if (floating_) return ReadFloat(reinterpret_cast<std::int16_t*>(out), frames);
        if (format_.bits == 16) {
            sf_count_t n = sf_readf_short(file_, reinterpret_cast<short*>(out),
                                          static_cast<sf_count_t>(frames));
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        // 8-bit: libsndfile widens x to (x - 128) << 8, which narrows back exactly.
        scratch_.resize(frames * format_.channels);
        sf_count_t n = sf_readf_short(file_, scratch_.data(), static_cast<sf_count_t>(frames));
        if (n <= 0) return 0;
        const std::size_t samples = static_cast<std::size_t>(n) * format_.channels;
        for (std::size_t i = 0; i < samples; ++i) {
            // Byte 200 arrives as 72 << 8 = 18432; shifting back gives 72, and adding 128 gives
            // 200.
            out[i] = static_cast<std::uint8_t>((scratch_[i] >> 8) + 128);
        }
        return static_cast<std::size_t>(n);
    }

    bool Seek(std::uint64_t frame) override {
        // A frame equal to frames_ is accepted and leaves the next Read at the end.
        if (frame > frames_) return false;
        return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

  private:
    // libsndfile would truncate float samples to integers unscaled; full scale is 1.0.
    std::size_t ReadFloat(std::int16_t* out, std::size_t frames) {
        floats_.resize(frames * format_.channels);
        sf_count_t n = sf_readf_float(file_, floats_.data(), static_cast<sf_count_t>(frames));
        if (n <= 0) return 0;
        const std::size_t samples = static_cast<std::size_t>(n) * format_.channels;
        for (std::size_t i = 0; i < samples; ++i) {
            float v = std::nearbyint(floats_[i] * 32768.0f);
            // NaN would pass through clamp unchanged, and converting it to an integer is
            // undefined.
            if (std::isnan(v)) v = 0;
            // 0.5 becomes 16384, while 1.0 scales to 32768, one above the largest short, and is
            // held at 32767.
            out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        return static_cast<std::size_t>(n);
    }

    SNDFILE* file_;
    const bool floating_;
    std::vector<short> scratch_;
    std::vector<float> floats_;
};

// A recording cut off before its first size update says 0 bytes of data while its samples follow
// the header. The conversion takes such a data chunk to the end of the file; so does this, by
// reading the chunks as the conversion does and the samples as raw PCM from where they start.
// Null when the file is not such a recording.
std::unique_ptr<Decoder> OpenUnfinished(const char* path) {
    WavSourceFormat source;
    try {
        TFileStream stream(path, fmOpenRead);
        if (!ReadWavSourceFormat(stream, source).empty()) return nullptr;
    } catch (const EStreamError&) {
        return nullptr;
    }
    const bool eightBit = source.bitsPerSample == 8;
    const std::int64_t align = std::int64_t{source.channels} * (source.bitsPerSample / 8);
    const std::int64_t frames = source.dataBytes / align;
    if (frames == 0 || !PlayableFormat({source.sampleRate, source.channels,
                                        static_cast<std::uint16_t>(eightBit ? 8 : 16)})) {
        return nullptr;
    }
    SF_INFO info{};
    info.format =
        SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (eightBit ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    info.samplerate = static_cast<int>(source.sampleRate);
    info.channels = source.channels;
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) return nullptr;
    // The start offset takes effect at the next seek.
    sf_count_t start = source.dataOffset;
    if (sf_command(file, SFC_SET_RAW_START_OFFSET, &start, sizeof start) != 0 ||
        sf_seek(file, 0, SEEK_SET) != 0) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<WavDecoder>(file, info, eightBit, static_cast<std::uint64_t>(frames));
}

}  // namespace

std::unique_ptr<Decoder> OpenWav(const char* path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) return nullptr;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    Format format{
        static_cast<std::uint32_t>(info.samplerate), static_cast<std::uint16_t>(info.channels),
        static_cast<std::uint16_t>(sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_S8 ? 8 : 16)};
    if (!wav || info.frames < 0 || info.samplerate <= 0 || info.channels <= 0 ||
        info.channels > 0xFFFF || !PlayableFormat(format) || info.seekable == 0) {
        sf_close(file);
        return nullptr;
    }
    if (info.frames == 0 && major == SF_FORMAT_WAV) {
        if (auto unfinished = OpenUnfinished(path)) {
            sf_close(file);
            return unfinished;
        }
    }
    const bool floating = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
    return std::make_unique<WavDecoder>(file, info, format.bits == 8, floating);
}

}  // namespace bass
