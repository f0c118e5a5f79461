// File streams as the logic uses them: created or opened by path, read, written, positioned and
// sized; a failure to create, open, read or write raises an error that names the file. A stream
// can also append through a writer thread of its own (AppendLater), so that slow writes and
// flushes never hold up the window thread.
//
// Threading: a stream belongs to one thread, its owner. The writer thread is the stream's own:
// from AppendLater until the writer has done all it was handed, only the writer touches the
// file; every other call of the owner (Removed excepted) first waits for the writer, so it sees
// the file as it stands after the last block. Destroying the stream waits for the writer too.
//
// Sharing: a stream created with fmShareExclusive holds an advisory lock (flock, exclusive) on
// its file for as long as it is open, in this process and for every other; TFileShareProbe
// sees it. Programs that do not look may still change the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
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
// With fmCreate or fmCreateNew: not shared with other programs. The file is locked before a
// byte is written to it and stays locked until the stream closes; a file another stream holds
// so is an EFCreateError and is not emptied.
constexpr unsigned fmShareExclusive = 0x0010;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The system calls file streams make; tests put their own in. An empty entry stands for the
// system's own: write(2), fdatasync(2) and flock(2).
struct StreamSystemCalls {
    std::function<ssize_t(int fd, const void* buffer, std::size_t count)> Write{};
    std::function<int(int fd)> SyncData{};
    std::function<int(int fd, int operation)> Lock{};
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
    // Starts the file again, empty, under its name, as a new stream made with fmCreate and the
    // same sharing would, but keeps the open file (and so its lock) while its name still leads
    // to it; a file removed or renamed meanwhile is left as it is and a new one made. The writer
    // starts afresh (its failure is forgotten). An EFCreateError leaves the stream closed.
    void Recreate();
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

    void Open(unsigned mode);
    void CreateHeld(unsigned mode);
    // Whether the file's name still leads to the open file.
    bool AtItsName() const;

    std::string fileName_;
    unsigned share_ = 0;
    int fd_ = -1;
    std::unique_ptr<Writer> writer_;
};

// A look at whether a stream holds a file with fmShareExclusive (a recording's file, in this
// process or another). While the look lasts, no such stream can take the file: one that is
// creating it waits, and finds the file gone if the holder of the look removes it, so a file
// found free may be removed or replaced under the look without losing what a stream holds.
class TFileShareProbe {
  public:
    // The file at name in the folder dirFd (AT_FDCWD: name is a path), links followed.
    TFileShareProbe(int dirFd, const std::string& name);
    ~TFileShareProbe();
    TFileShareProbe(const TFileShareProbe&) = delete;
    TFileShareProbe& operator=(const TFileShareProbe&) = delete;

    // A stream holds the file exclusively.
    bool Held() const { return held_; }
    // The file was opened and no stream holds it.
    bool Free() const { return fd_ >= 0 && !held_; }
    // The facts of the file looked at; false when it could not be opened.
    bool Stat(struct stat& st) const;

  private:
    int fd_ = -1;
    bool held_ = false;
};
