// File streams as the logic uses them: created or opened by path, read, written, positioned and
// sized; a failure to create, open, read or write raises an error that names the file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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

    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Position() const;
    std::int64_t Size() const;
    const std::string& FileName() const { return fileName_; }

  private:
    std::string fileName_;
    int fd_ = -1;
};
