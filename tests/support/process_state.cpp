/*
 * Borrows an environment variable or file descriptor 2 and gives it back, the variable in the
 * destructor and the descriptor in Take.
 */
#include "tests/support/process_state.h"

#include <unistd.h>

#include <cstdlib>

namespace testprocess {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // had_ tells a variable that was set to nothing from one that was not set.
    if (const char* old = std::getenv(name)) {
        old_ = old;
        had_ = true;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_) {
        setenv(name_, old_.c_str(), 1);
    } else {
        unsetenv(name_);
    }
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    // The copy keeps the real standard error open while 2 leads to the file.
    saved_ = dup(2);
    dup2(fileno(file_), 2);
}

std::string StderrCapture::Take() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    std::fclose(file_);
    return text;
}

}  // namespace testprocess
