// MP3 files through libmpg123. The whole file is scanned on opening, so that the length is
// exact also without an information frame; the scan fills the seek index, which makes seeks
// sample-accurate. The file is read through a buffer of our own: libmpg123 asks for every
// frame separately, and a system call per frame would make the scan slow.
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/bass/decoder.h"

namespace bass {

namespace {

constexpr long kSeekPreroll = 24;

// A file opened for reading, with a read-ahead buffer.
class BufferedFile {
  public:
    static std::unique_ptr<BufferedFile> Open(const char* path) {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<BufferedFile>(new BufferedFile(fd, st.st_size));
    }
    ~BufferedFile() { ::close(fd_); }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    ssize_t Read(std::uint8_t* out, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            if (pos_ >= buffer_pos_ && pos_ < buffer_pos_ + static_cast<off_t>(buffer_len_)) {
                std::size_t at = static_cast<std::size_t>(pos_ - buffer_pos_);
                std::size_t n = std::min(count - done, buffer_len_ - at);
                std::memcpy(out + done, buffer_.data() + at, n);
                done += n;
                pos_ += static_cast<off_t>(n);
                continue;
            }
            ssize_t got;
            do {
                got = ::pread(fd_, buffer_.data(), buffer_.size(), pos_);
            } while (got < 0 && errno == EINTR);
            if (got < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            buffer_pos_ = pos_;
            buffer_len_ = static_cast<std::size_t>(got);
            if (got == 0) break;  // end of file
        }
        return static_cast<ssize_t>(done);
    }

    off_t Seek(off_t offset, int whence) {
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos_ : size_;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
        if (offset < 0 && -offset > base) return -1;
        pos_ = base + offset;
        return pos_;
    }

  private:
    BufferedFile(int fd, off_t size) : fd_(fd), size_(size), buffer_(std::size_t{64} * 1024) {}

    int fd_;
    off_t size_;
    off_t pos_ = 0;
    std::vector<std::uint8_t> buffer_;
    off_t buffer_pos_ = 0;
    std::size_t buffer_len_ = 0;
};

mpg123_ssize_t ReadCallback(void* file, void* out, std::size_t count) {
    return static_cast<BufferedFile*>(file)->Read(static_cast<std::uint8_t*>(out), count);
}

off_t SeekCallback(void* file, off_t offset, int whence) {
    return static_cast<BufferedFile*>(file)->Seek(offset, whence);
}

class Mp3Decoder : public Decoder {
  public:
    Mp3Decoder(mpg123_handle* handle, std::unique_ptr<BufferedFile> file, const Format& format,
               std::uint64_t frames)
        : handle_(handle), file_(std::move(file)) {
        format_ = format;
        frames_ = frames;
        type_ = kTypeMp3;
    }
    ~Mp3Decoder() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }

    std::size_t Read(std::uint8_t* out, std::size_t frames) override {
        // Never more than the scan counted, so that positions stay within the length.
        if (position_ >= frames_) return 0;
        frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - position_));
        const std::size_t align = format_.Align();
        const std::size_t want = frames * align;
        std::size_t got = 0;
        while (got < want) {
            std::size_t done = 0;
            int r = mpg123_read(handle_, out + got, want - got, &done);
            got += done;
            if (r == MPG123_OK || (r == MPG123_NEW_FORMAT && SameFormat())) continue;
            break;  // the end, a read error, or a format the stream was not opened in
        }
        const std::size_t whole = got / align;
        position_ += whole;
        return whole;
    }

    bool Seek(std::uint64_t frame) override {
        if (frame > frames_) return false;
        off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
        if (at < 0) return false;
        position_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(at), frames_);
        return true;
    }

  private:
    bool SameFormat() {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK &&
               rate == static_cast<long>(format_.rate) && channels == format_.channels &&
               encoding == MPG123_ENC_SIGNED_16;
    }

    mpg123_handle* handle_;
    std::unique_ptr<BufferedFile> file_;  // read by the handle until it is closed
    std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> OpenMp3(const char* path) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    auto file = BufferedFile::Open(path);
    if (file == nullptr) return nullptr;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    auto fail = [&] {
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    };
    // No messages on the standard error; one stream format from the first frame to the last.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
    // A seek decodes this many frames before the target first, so that the bit reservoir and the
    // filters hold what a decode from the start would: the samples after a seek are the same.
    // A frame can draw on 511 bytes before it, which at low rates is many small frames.
    mpg123_param(handle, MPG123_PREFRAMES, kSeekPreroll, 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(handle, ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, file.get()) != MPG123_OK || mpg123_scan(handle) != MPG123_OK) {
        return fail();
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0) {
        return fail();
    }
    off_t length = mpg123_length(handle);
    Format format{static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels), 16};
    if (length <= 0 || !PlayableFormat(format)) return fail();
    return std::make_unique<Mp3Decoder>(handle, std::move(file), format,
                                        static_cast<std::uint64_t>(length));
}

}  // namespace bass
