// The encoder library driven bare, in a process of its own: mp3_bare RECORD SOURCE TARGET loads
// liblame_enc.so from beside this program, opens a stream with the 331-byte record in the file
// RECORD and encodes the samples of the 16-bit PCM WAV file SOURCE (its data behind the plain
// header the recorder writes) in chunks of the size the stream asks for into TARGET. Nothing
// else runs: the conversion's time beside this one is the cost of the program around the same
// encoder.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/WavHeader.h"
#include "platform/lame_enc/lame_enc.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

int Fail(const char* what) {
    std::fprintf(stderr, "mp3_bare: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: mp3_bare RECORD SOURCE TARGET");
    const std::string library =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "liblame_enc.so").string();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return Fail("the encoder library did not load");
    auto init = reinterpret_cast<BEINITSTREAM>(::dlsym(handle, "beInitStream"));
    auto encode = reinterpret_cast<BEENCODECHUNK>(::dlsym(handle, "beEncodeChunk"));
    auto deinit = reinterpret_cast<BEDEINITSTREAM>(::dlsym(handle, "beDeinitStream"));
    auto close = reinterpret_cast<BECLOSESTREAM>(::dlsym(handle, "beCloseStream"));
    if (!init || !encode || !deinit || !close) return Fail("an entry point is missing");

    BE_CONFIG config{};
    File record(std::fopen(argv[1], "rb"));
    if (!record || std::fread(&config, 1, sizeof config, record.get()) != sizeof config) {
        return Fail("the record cannot be read");
    }
    File source(std::fopen(argv[2], "rb"));
    File target(std::fopen(argv[3], "wb"));
    if (!source || !target || std::fseek(source.get(), kWavHeaderBytes, SEEK_SET) != 0) {
        return Fail("the files cannot be opened");
    }

    std::uint32_t samples = 0, outputSize = 0;
    HBE_STREAM stream = 0;
    if (init(&config, &samples, &outputSize, &stream) != BE_ERR_SUCCESSFUL) {
        return Fail("beInitStream failed");
    }
    std::vector<std::int16_t> input(samples);
    std::vector<std::uint8_t> output(outputSize);
    std::uint32_t bytes = 0;
    std::size_t n = 0;
    while ((n = std::fread(input.data(), 2, samples, source.get())) > 0) {
        if (encode(stream, static_cast<std::uint32_t>(n), input.data(), output.data(), &bytes) !=
            BE_ERR_SUCCESSFUL) {
            return Fail("beEncodeChunk failed");
        }
        std::fwrite(output.data(), 1, bytes, target.get());
    }
    if (deinit(stream, output.data(), &bytes) != BE_ERR_SUCCESSFUL) {
        return Fail("beDeinitStream failed");
    }
    std::fwrite(output.data(), 1, bytes, target.get());
    close(stream);
    if (std::fflush(target.get()) != 0) return Fail("the target cannot be written");
    return 0;
}
