// An encoder library that encodes nothing and notes every call it gets, so that a test sees the
// sample counts the program passes. The program loads it by name like the real one, from beside
// the test program.
#include <cstdint>
#include <string>

#include "platform/lame_enc/lame_enc.h"

namespace {

std::string calls;

}  // namespace

LAME_ENC_API BE_ERR beInitStream(BE_CONFIG* config, std::uint32_t* dwSamples,
                                 std::uint32_t* dwBufferSize, HBE_STREAM* phbeStream) {
    // The real library's chunk: one frame of 1152 samples per channel.
    *dwSamples = config->nMode == BE_MP3_MODE_MONO ? 1152 : 2304;
    *dwBufferSize = 16;
    *phbeStream = 1;
    calls +=
        "init " + std::to_string(config->dwSampleRate) + " " + std::to_string(*dwSamples) + ";";
    return BE_ERR_SUCCESSFUL;
}

LAME_ENC_API BE_ERR beEncodeChunk(HBE_STREAM, std::uint32_t nSamples, std::int16_t*, std::uint8_t*,
                                  std::uint32_t* pdwOutput) {
    calls += "encode " + std::to_string(nSamples) + ";";
    *pdwOutput = 0;
    return BE_ERR_SUCCESSFUL;
}

LAME_ENC_API BE_ERR beDeinitStream(HBE_STREAM, std::uint8_t*, std::uint32_t* pdwOutput) {
    calls += "flush;";
    *pdwOutput = 0;
    return BE_ERR_SUCCESSFUL;
}

LAME_ENC_API BE_ERR beCloseStream(HBE_STREAM) {
    calls += "close;";
    return BE_ERR_SUCCESSFUL;
}

// The calls so far, each as "name arguments;", and forgetting them.
extern "C" __attribute__((visibility("default"))) const char* RecordedCalls() {
    return calls.c_str();
}
extern "C" __attribute__((visibility("default"))) void ForgetCalls() {
    calls.clear();
}
