#include "platform/lame_enc/lame_enc.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint8_t kLibraryMajor = 1;
constexpr std::uint8_t kLibraryMinor = 0;

// Streams live in a small table; a handle carries its slot and the slot's generation, so a closed
// or invented handle never reaches a freed encoder.
constexpr std::uint32_t kMaxStreams = 64;

struct Stream {
    lame_t lame = nullptr;
    std::uint32_t generation = 0;
    bool flushed = false;
    int channels = 0;
    std::uint32_t chunkSamples = 0;  // over all channels
    std::uint32_t bufferSize = 0;
};

std::mutex tableLock;
std::array<Stream, kMaxStreams> streams;

HBE_STREAM HandleOf(std::uint32_t slot) {
    return (streams[slot].generation << 8) | (slot + 1);
}

Stream* Find(HBE_STREAM handle) {
    std::uint32_t slot = (handle & 0xFF) - 1;
    if ((handle & 0xFF) == 0 || slot >= kMaxStreams) return nullptr;
    Stream& s = streams[slot];
    if (s.lame == nullptr || HandleOf(slot) != handle) return nullptr;
    return &s;
}

void Release(Stream& s) {
    lame_close(s.lame);
    s.lame = nullptr;
    s.flushed = false;
    s.generation = (s.generation + 1) & 0xFFFFFF;
}

// LAME's diagnostics would go to the program's error stream; the result codes say enough.
void Quiet(const char*, va_list) {}

// The bit rates of MPEG-1, MPEG-2 and MPEG-2.5 layer III together.
constexpr std::array<std::uint32_t, 18> kBitrates = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                                     96, 112, 128, 144, 160, 192, 224, 256, 320};

bool ValidBitrate(std::uint32_t kbps) {
    return std::find(kBitrates.begin(), kBitrates.end(), kbps) != kBitrates.end();
}

constexpr std::array<std::uint32_t, 9> kOutputRates = {8000,  11025, 12000, 16000, 22050,
                                                       24000, 32000, 44100, 48000};

bool ValidOutputRate(std::uint32_t hz) {
    return hz == 0 || std::find(kOutputRates.begin(), kOutputRates.end(), hz) != kOutputRates.end();
}

// Checks the record and applies it to a fresh encoder, with this output rate (0: LAME's choice).
BE_ERR Configure(const BE_CONFIG& c, lame_t lame, std::uint32_t outRate) {
    if (c.dwSampleRate < 1000 || c.dwSampleRate > 1000000) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (!ValidOutputRate(c.dwReSampleRate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.nMode < BE_MP3_MODE_STEREO || c.nMode > BE_MP3_MODE_MONO) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (c.nPreset != LQP_NOPRESET) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.dwMpegVersion != MPEG1 && c.dwMpegVersion != MPEG2) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (c.dwEmphasis > 3) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    // The quality counts only when its complement proves the field was filled in on purpose.
    int quality = c.nQuality & 0xFF;
    bool qualityGiven = ((c.nQuality >> 8) & 0xFF) == (~c.nQuality & 0xFF);
    if (qualityGiven && quality > 9) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    vbr_mode vbr = vbr_off;
    if (c.bEnableVBR != 0) {
        switch (c.nVbrMethod) {
            case VBR_METHOD_NONE:
                vbr = vbr_off;
                break;
            case VBR_METHOD_DEFAULT:
                vbr = vbr_default;
                break;
            case VBR_METHOD_OLD:
                vbr = vbr_rh;
                break;
            case VBR_METHOD_NEW:
            case VBR_METHOD_MTRH:
                vbr = vbr_mtrh;
                break;
            case VBR_METHOD_ABR:
                vbr = vbr_abr;
                break;
            default:
                return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
    }
    if (vbr == vbr_off) {
        if (!ValidBitrate(c.dwBitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    } else {
        if (!ValidBitrate(c.dwBitrate) || !ValidBitrate(c.dwMaxBitrate) ||
            c.dwBitrate > c.dwMaxBitrate) {
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
        if (c.nVBRQuality < 0 || c.nVBRQuality > 9) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    std::uint32_t abrKbps = (c.dwVbrAbr_bps + 500) / 1000;
    if (vbr == vbr_abr && (abrKbps < 8 || abrKbps > 320)) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    lame_set_errorf(lame, Quiet);
    lame_set_debugf(lame, Quiet);
    lame_set_msgf(lame, Quiet);

    lame_set_in_samplerate(lame, static_cast<int>(c.dwSampleRate));
    lame_set_out_samplerate(lame, static_cast<int>(outRate));
    lame_set_num_channels(lame, c.nMode == BE_MP3_MODE_MONO ? 1 : 2);
    lame_set_mode(lame, static_cast<MPEG_mode>(c.nMode));
    lame_set_emphasis(lame, static_cast<int>(c.dwEmphasis));
    lame_set_extension(lame, c.bPrivate != 0);
    lame_set_error_protection(lame, c.bCRC != 0);
    lame_set_copyright(lame, c.bCopyright != 0);
    lame_set_original(lame, c.bOriginal != 0);
    lame_set_strict_ISO(lame, c.bStrictIso != 0);
    lame_set_disable_reservoir(lame, c.bNoRes != 0);
    lame_set_bWriteVbrTag(lame, c.bWriteVBRHeader != 0);
    lame_set_write_id3tag_automatic(lame, 0);
    if (qualityGiven) lame_set_quality(lame, quality);

    lame_set_VBR(lame, vbr);
    if (vbr == vbr_off) {
        lame_set_brate(lame, static_cast<int>(c.dwBitrate));
    } else {
        lame_set_VBR_q(lame, c.nVBRQuality);
        lame_set_VBR_min_bitrate_kbps(lame, static_cast<int>(c.dwBitrate));
        lame_set_VBR_max_bitrate_kbps(lame, static_cast<int>(c.dwMaxBitrate));
        // The minimum holds for every frame: LAME would otherwise code silence below it.
        lame_set_VBR_hard_min(lame, 1);
        if (vbr == vbr_abr) lame_set_VBR_mean_bitrate_kbps(lame, static_cast<int>(abrKbps));
    }
    if (lame_init_params(lame) < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (lame_get_framesize(lame) <= 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return BE_ERR_SUCCESSFUL;
}

// A configured encoder for the record. For VBR without a resample rate LAME may choose an output
// rate lower than the input's whose MPEG version cannot carry the minimum, and then lowers the
// minimum; the input's own rate keeps it, where that rate can carry it.
BE_ERR OpenEncoder(const BE_CONFIG& c, lame_t& out) {
    out = nullptr;
    lame_t lame = lame_init();
    if (lame == nullptr) return BE_ERR_NO_MORE_HANDLES;
    BE_ERR err = Configure(c, lame, c.dwReSampleRate);
    if (err == BE_ERR_SUCCESSFUL && lame_get_VBR(lame) != vbr_off && c.dwReSampleRate == 0 &&
        lame_get_VBR_min_bitrate_kbps(lame) < static_cast<int>(c.dwBitrate) &&
        lame_get_out_samplerate(lame) < static_cast<int>(c.dwSampleRate) &&
        ValidOutputRate(c.dwSampleRate)) {
        lame_close(lame);
        lame = lame_init();
        if (lame == nullptr) return BE_ERR_NO_MORE_HANDLES;
        err = Configure(c, lame, c.dwSampleRate);
    }
    if (err != BE_ERR_SUCCESSFUL) {
        lame_close(lame);
        return err;
    }
    out = lame;
    return BE_ERR_SUCCESSFUL;
}

// LAME's own worst case for n samples per channel is 1.25 n + 7200 bytes; with resampling a
// chunk of input can become more output samples than it holds.
std::uint32_t WorstCaseBytes(lame_t lame) {
    double frame = lame_get_framesize(lame);
    double ratio = static_cast<double>(lame_get_out_samplerate(lame)) /
                   static_cast<double>(lame_get_in_samplerate(lame));
    double perChannel = std::ceil(frame * std::max(1.0, ratio)) + 1;
    return static_cast<std::uint32_t>(std::ceil(1.25 * perChannel)) + 7200;
}

// Code elsewhere in the process (Qt's start-up among it) may leave the upper halves of the AVX
// registers in use. On many x86 processors LAME's SSE code then pays for a register-state
// transition on every instruction, which more than doubled the encoding time here; clearing
// them before each call into the encoder costs one instruction.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void ZeroUpperHalves() {
    __builtin_ia32_vzeroupper();
}

void ClearUpperHalves() {
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (avx) ZeroUpperHalves();
}
#else
void ClearUpperHalves() {}
#endif

BE_ERR FromLame(int result) {
    return result == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT;
}

int MonthOf(const char* name) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        if (std::strncmp(name, kMonths[m], 3) == 0) return m + 1;
    }
    return 0;
}

}  // namespace

BE_ERR beInitStream(BE_CONFIG* pbeConfig, std::uint32_t* dwSamples, std::uint32_t* dwBufferSize,
                    HBE_STREAM* phbeStream) {
    if (pbeConfig == nullptr) return BE_ERR_INVALID_FORMAT;
    if (dwSamples == nullptr || dwBufferSize == nullptr || phbeStream == nullptr) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    // The record's own fields say how long it is: each is read only once the ones before it
    // have shown that it is there, and the rest only once the size is ours.
    BE_CONFIG config;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pbeConfig);
    std::memcpy(&config.dwConfig, bytes, sizeof config.dwConfig);
    if (config.dwConfig != BE_CONFIG_LAME) return BE_ERR_INVALID_FORMAT;
    std::memcpy(&config.dwStructVersion, bytes + offsetof(BE_CONFIG, dwStructVersion),
                sizeof config.dwStructVersion);
    if (config.dwStructVersion != BE_CONFIG_VERSION) return BE_ERR_INVALID_FORMAT;
    std::memcpy(&config.dwStructSize, bytes + offsetof(BE_CONFIG, dwStructSize),
                sizeof config.dwStructSize);
    if (config.dwStructSize != sizeof(BE_CONFIG)) return BE_ERR_INVALID_FORMAT;
    constexpr std::size_t kHead = offsetof(BE_CONFIG, dwSampleRate);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&config) + kHead, bytes + kHead,
                sizeof config - kHead);

    std::lock_guard lock(tableLock);
    std::uint32_t slot = 0;
    while (slot < kMaxStreams && streams[slot].lame != nullptr) ++slot;
    if (slot == kMaxStreams) return BE_ERR_NO_MORE_HANDLES;

    lame_t lame = nullptr;
    if (BE_ERR err = OpenEncoder(config, lame); err != BE_ERR_SUCCESSFUL) return err;

    Stream& s = streams[slot];
    s.lame = lame;
    s.flushed = false;
    s.channels = lame_get_num_channels(lame);
    s.chunkSamples = static_cast<std::uint32_t>(lame_get_framesize(lame) * s.channels);
    s.bufferSize = WorstCaseBytes(lame);
    *dwSamples = s.chunkSamples;
    *dwBufferSize = s.bufferSize;
    *phbeStream = HandleOf(slot);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM hbeStream, std::uint32_t nSamples, std::int16_t* pSamples,
                     std::uint8_t* pOutput, std::uint32_t* pdwOutput) {
    std::lock_guard lock(tableLock);
    Stream* s = Find(hbeStream);
    if (s == nullptr || s->flushed) return BE_ERR_INVALID_HANDLE;
    if (pOutput == nullptr || pdwOutput == nullptr || (nSamples > 0 && pSamples == nullptr) ||
        nSamples > s->chunkSamples) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *pdwOutput = 0;
    // A stray odd sample of a stereo chunk has no partner and is left out.
    int frames = static_cast<int>(nSamples) / s->channels;
    if (frames == 0) return BE_ERR_SUCCESSFUL;
    int size = static_cast<int>(s->bufferSize);
    ClearUpperHalves();
    int written = s->channels == 2
                      ? lame_encode_buffer_interleaved(s->lame, pSamples, frames, pOutput, size)
                      : lame_encode_buffer(s->lame, pSamples, pSamples, frames, pOutput, size);
    if (written < 0) return FromLame(written);
    *pdwOutput = static_cast<std::uint32_t>(written);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM hbeStream, std::uint8_t* pOutput, std::uint32_t* pdwOutput) {
    std::lock_guard lock(tableLock);
    Stream* s = Find(hbeStream);
    if (s == nullptr || s->flushed) return BE_ERR_INVALID_HANDLE;
    if (pOutput == nullptr || pdwOutput == nullptr) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *pdwOutput = 0;
    s->flushed = true;
    ClearUpperHalves();
    int written = lame_encode_flush(s->lame, pOutput, static_cast<int>(s->bufferSize));
    if (written < 0) return FromLame(written);
    *pdwOutput = static_cast<std::uint32_t>(written);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM hbeStream) {
    std::lock_guard lock(tableLock);
    Stream* s = Find(hbeStream);
    if (s == nullptr) return BE_ERR_INVALID_HANDLE;
    Release(*s);
    return BE_ERR_SUCCESSFUL;
}

void beVersion(BE_VERSION* pbeVersion) {
    if (pbeVersion == nullptr) return;
    std::memset(pbeVersion, 0, sizeof *pbeVersion);
    pbeVersion->byDLLMajorVersion = kLibraryMajor;
    pbeVersion->byDLLMinorVersion = kLibraryMinor;
    lame_version_t v{};
    get_lame_version_numerical(&v);
    pbeVersion->byMajorVersion = static_cast<std::uint8_t>(v.major);
    pbeVersion->byMinorVersion = static_cast<std::uint8_t>(v.minor);
    pbeVersion->byAlphaLevel = static_cast<std::uint8_t>(v.alpha);
    pbeVersion->byBetaLevel = static_cast<std::uint8_t>(v.beta);
    // The build date, from the compiler's "Mmm dd yyyy".
    const char* date = __DATE__;
    pbeVersion->byMonth = static_cast<std::uint8_t>(MonthOf(date));
    pbeVersion->byDay = static_cast<std::uint8_t>(std::atoi(date + 4));
    pbeVersion->wYear = static_cast<std::uint16_t>(std::atoi(date + 7));
    std::strncpy(pbeVersion->zHomepage, get_lame_url(), BE_MAX_HOMEPAGE);
}
