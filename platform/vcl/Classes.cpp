#include "platform/vcl/Classes.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

StreamSystemCalls StreamSystem;

namespace {

std::string Reason() {
    return std::strerror(errno);
}

ssize_t WriteSome(int fd, const void* buffer, std::size_t count) {
    return StreamSystem.Write ? StreamSystem.Write(fd, buffer, count) : ::write(fd, buffer, count);
}

int SyncFile(int fd) {
    return StreamSystem.SyncData ? StreamSystem.SyncData(fd) : ::fdatasync(fd);
}

// flock(2), taken again when a signal breaks the wait.
int LockFile(int fd, int operation) {
    for (;;) {
        const int r = StreamSystem.Lock ? StreamSystem.Lock(fd, operation) : ::flock(fd, operation);
        if (r == 0 || errno != EINTR) return r;
    }
}

constexpr unsigned kShareModes = 0x00F0;
// A stream that loses its new file to a sweep between the creation and the lock makes it again;
// this many times at most.
constexpr int kHeldCreateAttempts = 8;
// What the system the file modes come from says of a file another program holds.
constexpr const char* kSharingViolationText =
    "The process cannot access the file because it is being used by another process.";

// Writes all bytes at the end of what was written; false with errno set (ENOSPC for a short
// write the system gave no reason for).
bool WriteAll(int fd, const std::uint8_t* p, std::size_t count) {
    while (count > 0) {
        errno = 0;
        ssize_t n = WriteSome(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (errno == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes all bytes at the offset; false with errno set (ENOSPC for a short write the system
// gave no reason for).
bool WriteAllAt(int fd, const void* buffer, std::int64_t count, std::int64_t offset) {
    const auto* p = static_cast<const char*>(buffer);
    for (std::int64_t done = 0; done < count;) {
        ssize_t n = ::pwrite(fd, p + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool PatchAt(int fd, const TFilePatch& patch) {
    return WriteAllAt(fd, patch.bytes, sizeof patch.bytes, patch.offset);
}

}  // namespace

// The stream's writer thread and the blocks handed to it. The owner's calls hold the lock only
// to queue a block or to read the counters, never while the file is written.
class TFileStream::Writer {
  public:
    explicit Writer(int fd) : fd_(fd), thread_([this] { Run(); }) {}

    // Writes everything still queued, then ends the thread.
    ~Writer() {
        {
            std::lock_guard guard(lock_);
            ending_ = true;
        }
        work_.notify_one();
        thread_.join();
    }

    void Hand(const void* buffer, std::int64_t count, const std::vector<TFilePatch>& patches) {
        Block b;
        {
            std::lock_guard guard(lock_);
            if (!spare_.empty()) {
                b.data = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        b.data.assign(p, p + count);  // a spare block's memory is reused
        b.patches = patches;
        {
            std::lock_guard guard(lock_);
            pending_ += count;
            queue_.push_back(std::move(b));
        }
        work_.notify_one();
    }

    std::int64_t Pending() const {
        std::lock_guard guard(lock_);
        return pending_;
    }

    int Error() const { return error_.load(); }

    void Wait() const {
        std::unique_lock guard(lock_);
        idle_.wait(guard, [this] { return pending_ == 0; });
    }

  private:
    struct Block {
        std::vector<std::uint8_t> data;
        std::vector<TFilePatch> patches;
    };

    void Run() {
        pthread_setname_np(pthread_self(), "zembrel-writer");
        std::deque<Block> batch;
        for (;;) {
            {
                std::unique_lock guard(lock_);
                work_.wait(guard, [this] { return ending_ || !queue_.empty(); });
                if (queue_.empty()) return;
                batch.swap(queue_);
            }
            std::int64_t bytes = 0;
            const std::vector<TFilePatch>* patches = nullptr;
            for (const Block& b : batch) {
                bytes += static_cast<std::int64_t>(b.data.size());
                if (error_.load() == 0 && !WriteAll(fd_, b.data.data(), b.data.size())) {
                    error_.store(errno);
                }
                if (!b.patches.empty()) patches = &b.patches;
            }
            // The data reaches the medium before the patches that count it.
            if (error_.load() == 0 && patches != nullptr) {
                bool ok = SyncFile(fd_) == 0;
                for (const TFilePatch& patch : *patches) ok = ok && PatchAt(fd_, patch);
                ok = ok && SyncFile(fd_) == 0;
                if (!ok) error_.store(errno != 0 ? errno : EIO);
            }
            std::lock_guard guard(lock_);
            for (Block& b : batch) {
                if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(b.data));
            }
            batch.clear();
            pending_ -= bytes;
            if (pending_ == 0) idle_.notify_all();
        }
    }

    static constexpr std::size_t kSpareBlocks = 2;  // enough for one block written, one filled

    const int fd_;
    mutable std::mutex lock_;
    std::condition_variable work_;
    mutable std::condition_variable idle_;
    std::deque<Block> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::int64_t pending_ = 0;
    bool ending_ = false;
    std::atomic<int> error_{0};
    std::thread thread_;  // last: it starts once everything above is set up
};

TFileStream::TFileStream(const std::string& fileName, unsigned mode)
    : fileName_(fileName), share_(mode & kShareModes) {
    Open(mode & ~kShareModes);
}

void TFileStream::Open(unsigned mode) {
    if ((mode == fmCreate || mode == fmCreateNew) && share_ == fmShareExclusive) {
        CreateHeld(mode);
        return;
    }
    if (mode == fmCreate || mode == fmCreateNew) {
        const int how = mode == fmCreate ? O_TRUNC : O_EXCL;
        fd_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | how | O_CLOEXEC, 0644);
        if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName_ + "\". " + Reason());
        return;
    }
    int flags = O_RDONLY;
    if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    fd_ = ::open(fileName_.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName_ + "\". " + Reason());
}

// The lock comes before the first byte, and the name must still lead to the file once it is
// held: a sweep of small files (another program's, say) that looked at the new, empty file
// first may have removed it, and then it is made again. A new file can be held only by such a
// look, for a moment, so the lock waits; an existing one may be another stream's, and is refused.
void TFileStream::CreateHeld(unsigned mode) {
    const std::string failed = "Cannot create file \"" + fileName_ + "\". ";
    const int how = mode == fmCreateNew ? O_EXCL : 0;
    for (int attempt = 1;; ++attempt) {
        fd_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | how | O_CLOEXEC, 0644);
        if (fd_ < 0) throw EFCreateError(failed + Reason());
        if (LockFile(fd_, mode == fmCreateNew ? LOCK_EX : LOCK_EX | LOCK_NB) != 0 &&
            errno == EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            throw EFCreateError(failed + kSharingViolationText);
        }
        // Any other failure of the lock: a file system without locks, where nobody can hold one.
        if (AtItsName()) break;
        ::close(fd_);
        fd_ = -1;
        if (attempt == kHeldCreateAttempts) {
            errno = ENOENT;
            throw EFCreateError(failed + Reason());
        }
    }
    if (mode == fmCreate && ::ftruncate(fd_, 0) != 0) {
        const std::string why = Reason();
        ::close(fd_);
        fd_ = -1;
        throw EFCreateError(failed + why);
    }
}

bool TFileStream::AtItsName() const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd_, &opened) == 0 && opened.st_nlink > 0 &&
           ::stat(fileName_.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

void TFileStream::Recreate() {
    writer_.reset();
    if (fd_ >= 0 && AtItsName() && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
        return;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Open(fmCreate);
}

TFileStream::~TFileStream() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void TFileStream::AppendLater(const void* buffer, std::int64_t count,
                              const std::vector<TFilePatch>& patches) {
    if (!writer_) writer_ = std::make_unique<Writer>(fd_);
    writer_->Hand(buffer, count, patches);
}

std::int64_t TFileStream::PendingBytes() const {
    return writer_ ? writer_->Pending() : 0;
}

int TFileStream::WriterError() const {
    return writer_ ? writer_->Error() : 0;
}

void TFileStream::WaitForWriter() const {
    if (writer_) writer_->Wait();
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    WaitForWriter();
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
    WaitForWriter();
    const auto* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = WriteSome(fd_, p + done, static_cast<size_t>(count - done));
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
    WaitForWriter();
    return WriteAllAt(fd_, buffer, count, offset);
}

bool TFileStream::SyncData() {
    WaitForWriter();
    return SyncFile(fd_) == 0;
}

bool TFileStream::Removed() const {
    struct stat st {};
    // The link count counts names, so a file with a second hard link is not reported as removed
    // when one name goes.
    return ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

bool TFileStream::SetSize(std::int64_t size) {
    WaitForWriter();
    return ::ftruncate(fd_, size) == 0;
}

bool TFileStream::Close() {
    writer_.reset();
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close fails (EINTR included): no second try.
    return ::close(fd) == 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    WaitForWriter();
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    return ::lseek(fd_, offset, whence);
}

std::int64_t TFileStream::Position() const {
    WaitForWriter();
    return ::lseek(fd_, 0, SEEK_CUR);
}

std::int64_t TFileStream::Size() const {
    WaitForWriter();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

TFileShareProbe::TFileShareProbe(int dirFd, const std::string& name) {
    fd_ = ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    // A shared lock: two looks never stop each other, and either stops an exclusive one.
    held_ = LockFile(fd_, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

TFileShareProbe::~TFileShareProbe() {
    if (fd_ >= 0) ::close(fd_);
}

bool TFileShareProbe::Stat(struct stat& st) const {
    return fd_ >= 0 && ::fstat(fd_, &st) == 0;
}
