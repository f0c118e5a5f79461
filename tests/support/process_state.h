// Test helpers for the process's own state: an environment variable set for a while, and the
// standard error taken while a piece of code runs.
#pragma once

#include <cstdio>
#include <string>

namespace testprocess {

// Sets an environment variable for one test and puts the old value back (or removes it).
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Everything written to the standard error while it lives; Take ends the capture once.
class StderrCapture {
  public:
    StderrCapture();
    std::string Take();

  private:
    std::FILE* file_;
    int saved_;
};

}  // namespace testprocess
