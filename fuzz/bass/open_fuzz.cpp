// Any bytes as a file for the audio library: opened through the calls the program uses, then
// decoded to the end and sought in directly. A crash, a hang, a sanitizer report or a stream
// whose decoding disagrees with its own length is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/bass/decoder.h"

namespace {

// The input as a file with a path, in memory.
class MemoryFile {
  public:
    MemoryFile(const std::uint8_t* data, std::size_t size) {
        fd_ = memfd_create("bass-fuzz", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const char* path() const { return path_.c_str(); }

  private:
    int fd_ = -1;
    std::string path_;
};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);

    // The calls, as the file list and the player make them.
    HSTREAM h = BASS_StreamCreateFile(0, file.path(), 0, 0, 0);
    if (h != 0) {
        QWORD length = BASS_ChannelGetLength(h);
        BASS_CHANNELINFO info{};
        Check(BASS_ChannelGetInfo(h, &info) != 0, "no information on a stream");
        Check(info.chans >= 1 && info.freq > 0, "a stream without channels or rate");
        Check(BASS_ChannelBytes2Seconds(h, length) >= 0, "a negative duration");
        BASS_ChannelSetPosition(h, length / 2);
        Check(BASS_StreamFree(h) != 0, "a stream that cannot be freed");
    }

    // The decoder itself: everything it gives, then seeks.
    auto decoder = bass::OpenDecoder(file.path());
    if (decoder == nullptr) return 0;
    const bass::Format format = decoder->format();
    Check(bass::PlayableFormat(format), "an unplayable format");
    const std::uint64_t frames = decoder->Frames();
    std::vector<std::uint8_t> buffer(4096 * format.Align());
    std::uint64_t decoded = 0;
    for (std::size_t n; (n = decoder->Read(buffer.data(), 4096)) > 0;) {
        Check(n <= 4096, "more frames than asked for");
        decoded += n;
        Check(decoded <= frames, "more frames than the length");
    }
    const std::uint64_t targets[] = {0, frames / 3, frames > 0 ? frames - 1 : 0, frames};
    for (std::uint64_t target : targets) {
        if (decoder->Seek(target)) {
            std::size_t n = decoder->Read(buffer.data(), 4096);
            Check(n <= frames - target, "frames beyond the length after a seek");
        }
    }
    Check(!decoder->Seek(frames + 1), "a seek beyond the end accepted");
    return 0;
}
