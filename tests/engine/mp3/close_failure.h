// Makes the system's close report an error for one file, as a network file system does when the
// last write fails only at the close. The descriptor is released all the same. The test program
// that links close_failure.cpp gets its own close in place of the C library's.
#pragma once

#include <cerrno>
#include <string>

namespace closefailure {

// From now on a close of the file at path (an existing file) fails with this error.
void FailCloseOf(const std::string& path, int error = EIO);
// Closes work again.
void Off();
// How many closes failed on purpose since the last FailCloseOf.
int Failures();

// Fails closes for the life of the object.
struct Scope {
    explicit Scope(const std::string& path, int error = EIO) { FailCloseOf(path, error); }
    ~Scope() { Off(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace closefailure
