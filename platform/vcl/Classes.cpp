#include "platform/vcl/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
    if (mode == fmCreate || mode == fmCreateNew) {
        const int how = mode == fmCreate ? O_TRUNC : O_EXCL;
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | how | O_CLOEXEC, 0644);
        if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + Reason());
        return;
    }
    int flags = O_RDONLY;
    if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + Reason());
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    const auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

void TFileStream::ReadBuffer(void* buffer, std::int64_t count) {
    errno = 0;
    if (Read(buffer, count) != count) {
        std::string why = errno != 0 ? Reason() : std::string("unexpected end of file");
        throw EReadError("Stream read error: \"" + fileName_ + "\". " + why);
    }
}

void TFileStream::WriteBuffer(const void* buffer, std::int64_t count) {
    errno = 0;
    if (Write(buffer, count) != count) {
        std::string why = errno != 0 ? Reason() : std::string("no space left");
        throw EWriteError("Stream write error: \"" + fileName_ + "\". " + why);
    }
}

bool TFileStream::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    const auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd_, p + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool TFileStream::SyncData() {
    return ::fdatasync(fd_) == 0;
}

bool TFileStream::Removed() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

bool TFileStream::SetSize(std::int64_t size) {
    return ::ftruncate(fd_, size) == 0;
}

bool TFileStream::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails (EINTR included): no second try.
    return ::close(fd) == 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    return ::lseek(fd_, offset, whence);
}

std::int64_t TFileStream::Position() const {
    return ::lseek(fd_, 0, SEEK_CUR);
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}
