// An encoder library that lacks beCloseStream. The program must refuse it without calling in.
#include <cstdlib>

#include "platform/lame_enc/lame_enc.h"

LAME_ENC_API BE_ERR beInitStream(BE_CONFIG*, std::uint32_t*, std::uint32_t*, HBE_STREAM*) {
    std::abort();
}
LAME_ENC_API BE_ERR beEncodeChunk(HBE_STREAM, std::uint32_t, std::int16_t*, std::uint8_t*,
                                  std::uint32_t*) {
    std::abort();
}
LAME_ENC_API BE_ERR beDeinitStream(HBE_STREAM, std::uint8_t*, std::uint32_t*) {
    std::abort();
}
