// File streams as the logic uses them: created or opened by path, read, written, positioned and
// sized; a failure to create, open, read or write raises an error that names the file. A stream
// can also append through a writer thread of its own (AppendLater), so that slow writes and
// flushes never hold up the window thread.
//
// Threading: a stream belongs to one thread, its owner. The writer thread is the stream's own:
// from AppendLater until the writer has done all it was handed, only the writer touches the
// file; every other call of the owner (Removed excepted) first waits for the writer, so it sees
// the file as it stands after the last block. Destroying the stream waits for the writer too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};

// Open modes.
constexpr unsigned fmCreate = 0xFF00;     // create or truncate, read and write
constexpr unsigned fmCreateNew = 0xFF01;  // create a file that does not exist yet, read and write;
                                          // an existing one is an EFCreateError and stays as it is
constexpr unsigned fmOpenRead = 0x0000;   // existing file, read only
constexpr unsigned fmOpenWrite = 0x0001;  // existing file, write only
constexpr unsigned fmOpenReadWrite = 0x0002;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The system calls file streams make; tests put their own in. An empty entry stands for the
// system's own: write(2) and fdatasync(2).
struct StreamSystemCalls {
    std::function<ssize_t(int fd, const void* buffer, std::size_t count)> Write;
    std::function<int(int fd)> SyncData;
};
extern StreamSystemCalls StreamSystem;

// Four bytes the writer puts in place at an offset once the data before them is on the medium
// (a size field in a file's header).
struct TFilePatch {
    std::int64_t offset = 0;
    std::uint8_t bytes[4] = {};
};

class TFileStream {
  public:
    TFileStream(const std::string& fileName, unsigned mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Bytes read or written, which may be fewer than asked (0 at the end or after an error).
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    // All bytes or an EReadError / EWriteError naming the file and the reason.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Writes at an offset without moving the position; false with errno set on failure.
    bool WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    // Flushes the file's data to the medium; false with errno set on failure.
    bool SyncData();
    // Whether the file has been removed from its folder while open: writes to it still succeed,
    // but nobody can read what they store.
    bool Removed() const;
    // Cuts or extends the file to size bytes; false with errno set on failure.
    bool SetSize(std::int64_t size);
    // Closes the file now; false with errno set when the system reports an error, which may be
    // the first word of a write that failed. The file is closed either way; later calls do
    // nothing and return true. The destructor closes a file still open without a word.
    bool Close();

    // Hands the writer thread (started on the first call) a copy of count bytes to append and
    // returns at once. The writer appends the blocks in the order handed; after a block that
    // carries patches it flushes the data to the medium, writes the patches and flushes again,
    // so that a patch never counts data the medium lacks. Blocks waiting together are appended
    // together, with one pair of flushes for the newest patches among them. After a failure the
    // writer writes nothing more.
    void AppendLater(const void* buffer, std::int64_t count,
                     const std::vector<TFilePatch>& patches = {});
    // Bytes handed to the writer whose block it has not finished yet.
    std::int64_t PendingBytes() const;
    // errno of the writer's first failed write or flush (ENOSPC for a short write without one);
    // 0 while none failed.
    int WriterError() const;
    // Blocks until the writer has done all it was handed.
    void WaitForWriter() const;

    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Position() const;
    std::int64_t Size() const;
    const std::string& FileName() const { return fileName_; }

  private:
    class Writer;

    std::string fileName_;
    int fd_ = -1;
    std::unique_ptr<Writer> writer_;
};
