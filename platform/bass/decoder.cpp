#include "platform/bass/decoder.h"

#include <cstdio>
#include <cstring>

namespace bass {

bool PlayableFormat(const Format& format) {
    return format.rate >= 1000 && format.rate <= 384000 && format.channels >= 1 &&
           format.channels <= 32 && (format.bits == 8 || format.bits == 16);
}

// RIFF containers go to the WAV decoder first; everything goes to the MP3 decoder, which also
// finds MP3 data behind a tag or inside a RIFF wrapper.
std::unique_ptr<Decoder> OpenDecoder(const char* path) {
    if (path == nullptr) return nullptr;
    char head[4] = {};
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n < sizeof head) return nullptr;  // too short for either kind
    } else {
        return nullptr;
    }
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
                      std::memcmp(head, "RF64", 4) == 0;
    if (riff) {
        if (auto wav = OpenWav(path)) return wav;
    }
    return OpenMp3(path);
}

}  // namespace bass
