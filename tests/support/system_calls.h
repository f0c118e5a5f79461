// Puts a module's system calls (TransportSystem, DialogSystem, WinSystem, ...) in place for a
// scope and the previous ones back after it, so no test leaves its answers to the next one.
#pragma once

#include <utility>

namespace testsupport {

template <typename Calls>
class ScopedSystemCalls {
  public:
    ScopedSystemCalls(Calls& slot, Calls calls)
        : slot_(slot), saved_(std::exchange(slot, std::move(calls))) {}
    ~ScopedSystemCalls() { slot_ = std::move(saved_); }
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

  private:
    Calls& slot_;
    Calls saved_;
};

}  // namespace testsupport
