#include "tests/support/environment.h"

#include <cstdlib>
#include <cstring>

namespace testenv {

namespace {
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}
}  // namespace

bool HaveSoundServer() { return set("ZEMBREL_SOUND_SERVER"); }
bool HaveDisplay() { return set("DISPLAY"); }
bool InCi() { return set("CI"); }

}  // namespace testenv
