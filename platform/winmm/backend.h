// What the wave-input front asks of a capture backend, and the queue of buffers every handle
// keeps. Internal to this folder.
//
// Threads: the front's calls come from the window thread. The backend's own thread writes the
// captured bytes into the queues: for the sound server, the thread of the process's one
// connection (platform/pulse), which runs the playback backend's callbacks too. Its callbacks
// take only this folder's short locks (a queue's, the device list's), after the connection's
// loop lock; the calls lock the loop while holding none of them, so that no two threads ever
// wait for each other in a circle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/winmm/mmsystem.h"

namespace winmm {

// What a handle keeps of the audio that arrives while no buffer is queued: this many seconds of
// its format, the oldest going first beyond that.
constexpr DWORD kInputStoreSeconds = 4;

// The buffers queued on one handle, in queue order, and the store that keeps what arrives while
// none is queued. The window thread adds buffers, starts and resets; the backend's thread writes
// captured bytes. The lock is held only for a few list operations and copies of at most one
// delivery (or one buffer's worth from the store).
class InputQueue {
  public:
    // Gives the store its room, whole frames of align bytes; before the stream first runs.
    void ReserveStore(std::size_t bytes, std::size_t align);
    // Links the header behind those already queued (through its lpNext field while queued) and
    // fills it from the store first: it may come back full at once.
    void Add(WAVEHDR* header);
    // Captured bytes go into the queued buffers from now on.
    void Start();
    // Stops taking bytes, empties the store, sets the position to 0 and returns every queued
    // buffer, the one being filled with what it holds.
    void Reset();
    bool Empty() const;
    bool Running() const { return running_.load(std::memory_order_relaxed); }
    // Bytes taken while running since the last reset, whether they found a buffer or not.
    std::uint64_t Position() const { return position_.load(std::memory_order_relaxed); }

    // Called by the backend, from any thread, when the handle's device or stream has gone for
    // good: nothing more will be written. Allocates nothing and takes no lock.
    void MarkLost() { lost_.store(true, std::memory_order_relaxed); }
    bool Lost() const { return lost_.load(std::memory_order_relaxed); }

    // Called by the backend with captured bytes: fills the queued buffers in order and hands back
    // each one that becomes full; what finds no buffer goes to the store. Bytes arriving while
    // stopped are dropped. Allocates nothing.
    void Write(const std::uint8_t* data, std::size_t bytes);

  private:
    static void Complete(WAVEHDR* header, DWORD recorded);
    // Copies into the head buffer, completing it when full.
    void Fill(const std::uint8_t* data, std::size_t bytes);
    // Moves what the store holds into the queued buffers, oldest first.
    void Unstore();
    // Keeps bytes at the end of the store, dropping whole frames at its start to make room.
    void Store(const std::uint8_t* data, std::size_t bytes);

    mutable std::mutex lock_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> position_{0};
    std::atomic<bool> lost_{false};
    WAVEHDR* head_ = nullptr;
    WAVEHDR* tail_ = nullptr;
    std::size_t filled_ = 0;           // bytes already in head_
    std::vector<std::uint8_t> store_;  // a ring: kept_ bytes from keptStart_ on
    std::size_t keptStart_ = 0;
    std::size_t kept_ = 0;
    std::size_t align_ = 1;
};

// The backend's part of an open handle; destroying it stops every write into the queue.
class Stream {
  public:
    virtual ~Stream() = default;
    // Input runs (called on every waveInStart, also while running).
    virtual void Start() = 0;
    // Input stops (waveInReset).
    virtual void Stop() = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual UINT NumDevs() = 0;
    // False when the device does not exist.
    virtual bool Caps(UINT device, WAVEINCAPSA& caps) = 0;
    // Opens the device in a valid PCM format; the stream writes into queue. With query set, only
    // says whether the open would succeed.
    virtual MMRESULT Open(UINT device, const WAVEFORMATEX& format, InputQueue& queue, bool query,
                          std::unique_ptr<Stream>& stream) = 0;
};

// The sound server, created on first use.
Backend& PulseBackend();
// The in-process devices of the tests.
Backend& VirtualBackend();
// The backend the calls use from now on (the sound server unless a test says otherwise).
void SelectBackend(Backend* backend);

// The standard format bit of a format, or 0 when it is not one of the twenty standard formats.
DWORD StandardFormatBit(DWORD rate, WORD channels, WORD bits);

}  // namespace winmm
