// Writes the fuzzer's first inputs into a folder: small WAV files of every sample kind the
// recorder writes and small MP3 files of several kinds, without and with an information frame.
#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Appends the low bytes of v, least significant first, as RIFF needs on any host: Put(out, 0x1234,
// 2) adds 34, then 12 (hex). More than 4 bytes would shift past the width of v.
void Put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, int frames) {
    const std::uint32_t align = channels * bits / 8u;
    const std::uint32_t size = frames * align;
    std::string out = "RIFF";
    // 36 counts what follows this field before the samples: 4 for WAVE, 24 for the format chunk, 8
    // for the data header. With 300 sample bytes, m8.wav stores 336 and is 344 bytes long.
    Put(out, 36 + size, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, channels, 2);
    Put(out, rate, 4);
    Put(out, rate * align, 4);
    Put(out, align, 2);
    Put(out, bits, 2);
    out += "data";
    Put(out, size, 4);
    // As 37 is odd, the pattern runs through all 256 byte values before it repeats.
    for (std::uint32_t i = 0; i < size; ++i) out.push_back(static_cast<char>(i * 37));
    return out;
}

std::string Mp3(int rate, int channels, bool vbr, bool tag, int frames) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    if (vbr) {
        lame_set_VBR(lame, vbr_default);
    } else {
        lame_set_brate(lame, 64);
    }
    lame_set_bWriteVbrTag(lame, tag ? 1 : 0);
    lame_init_params(lame);
    // The interleaved call takes left and right pairs, so mono input needs two shorts per frame
    // too.
    std::vector<short> pcm(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[i * 2] = pcm[i * 2 + 1] = static_cast<short>(8000 * std::sin(i * 0.05));
    }
    // LAME's worst case is 1.25 times the frames plus 7200 bytes: 14700 for 6000 frames, against
    // 19200 here.
    std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 2 + 7200);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(),
                                           static_cast<int>(out.size()));
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    if (tag) {
        // The information frame goes at the start, as a player finds it.
        std::vector<unsigned char> info(2880);
        // Has to come after the flush, when the totals are known, and before lame_close. The frame
        // replaces the placeholder LAME put first, so n stays the same.
        std::size_t m = lame_get_lametag_frame(lame, info.data(), info.size());
        for (std::size_t i = 0; i < m; ++i) out[i] = info[i];
    }
    lame_close(lame);
    return std::string(out.begin(), out.begin() + n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    write("m8.wav", Wav(11025, 1, 8, 300));
    write("s8.wav", Wav(22050, 2, 8, 200));
    write("m16.wav", Wav(44100, 1, 16, 300));
    write("s16.wav", Wav(96000, 2, 16, 200));
    // The sample rates cover MPEG-1 (44100, 48000), MPEG-2 (22050) and MPEG-2.5 (8000), whose
    // frame layouts differ.
    write("cbr.mp3", Mp3(44100, 2, false, false, 6000));
    write("vbr.mp3", Mp3(22050, 1, true, false, 6000));
    write("tag.mp3", Mp3(48000, 2, true, true, 6000));
    write("low.mp3", Mp3(8000, 1, false, false, 4000));
    return 0;
}
