// Notes what the file being watched holds at each of its data flushes: the test program that
// links sync_probe.cpp gets its own fdatasync in place of the C library's, which notes the file's
// size and the data size of its WAV header and then flushes as the system does.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace syncprobe {

struct Flush {
    std::int64_t fileSize = 0;
    std::uint32_t dataSizeField = 0;  // the 32 bits at offset 40
    bool operator==(const Flush&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Flush& f) {
    return out << "{size " << f.fileSize << ", data size field " << f.dataSizeField << "}";
}

// From now on the flushes of the file at path (an existing file) are noted.
void Watch(const std::string& path);
// Nothing is noted any more.
void Off();
// The flushes noted since Watch.
std::vector<Flush> Flushes();

}  // namespace syncprobe
