// Another copy of the program recording beside the test: a child process (recording_holder)
// that records into a file of the test's folder, as the program does, from the constructor until
// the destructor, which stops the recording as F9 does and waits for the child to end.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class OtherRecording {
  public:
    // MP3 for a path ending in ".mp3", else WAV.
    explicit OtherRecording(const std::string& path);
    ~OtherRecording();
    OtherRecording(const OtherRecording&) = delete;
    OtherRecording& operator=(const OtherRecording&) = delete;

    // The child's recording runs (it said so before the constructor returned).
    bool Started() const { return started_; }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool started_ = false;
};

}  // namespace testsupport
