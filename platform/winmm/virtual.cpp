/*
 * Simulates wave-input devices in memory, so that tests decide which devices exist, how an open
 * fails and when audio arrives. The control functions edit a shared device list, and the backend
 * answers its device calls from that same list. Opening a device attaches a stream to its record;
 * a delivery then renders the caller's signal into PCM and writes it to the queue of each attached
 * stream. Audio moves only when a test delivers it, since there is no thread or timer here.
 */
#include "platform/winmm/virtual.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/winmm/backend.h"

namespace winmm_virtual {

namespace {

class VirtualStream;

struct Device {
    std::string name;
    DWORD formats = 0;
    MMRESULT openError = MMSYSERR_NOERROR;
    bool removed = false;
    // Non-owning pointers: a stream adds itself when built and takes itself out when destroyed,
    // unless removal of the device has already emptied the list.
    std::vector<VirtualStream*> streams;
};

// Everything below is guarded by this lock; a delivery holds it while it fills the queues, as
// the sound server's thread does, so the signal must not call back into these functions.
std::mutex stateLock;
// A device's number is its position here, so removing device 1 of three turns device 2 into device
// 1.
std::vector<std::shared_ptr<Device>> devices;

class VirtualStream : public winmm::Stream {
  public:
    // Runs with stateLock already held by Open; taking the lock here as well would deadlock, as
    // the mutex is not recursive.
    VirtualStream(std::shared_ptr<Device> device, const WAVEFORMATEX& format,
                  winmm::InputQueue& queue)
        : device_(std::move(device)), format_(format), queue_(queue) {
        device_->streams.push_back(this);
    }
    // After a removal the list is already empty and the erase does nothing; device_ still keeps
    // the record alive for it.
    ~VirtualStream() override {
        std::lock_guard guard(stateLock);
        auto& s = device_->streams;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    void Start() override {}
    void Stop() override {}
    // The device went away: the handle delivers nothing more and says so.
    void Lose() { queue_.MarkLost(); }

    // Frames of the signal from this handle's clock on; the clock runs whether or not buffers
    // are queued, as a real device's does.
    void Deliver(std::size_t frames, const Signal& signal) {
        const int channels = format_.nChannels;
        const bool eight = format_.wBitsPerSample == 8;
        // The loop writes channels times one or two bytes per frame, so nBlockAlign must equal
        // that: 441 frames of 16-bit stereo need 1764 bytes.
        bytes_.resize(frames * format_.nBlockAlign);
        std::uint8_t* out = bytes_.data();
        for (std::size_t f = 0; f < frames; ++f, ++frame_) {
            for (int c = 0; c < channels; ++c) {
                std::int16_t v = signal(frame_, c);
                // Eight-bit PCM is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
                // becomes 255.
                if (eight) {
                    *out++ = static_cast<std::uint8_t>((v >> 8) + 128);
                } else {
                    auto u = static_cast<std::uint16_t>(v);
                    *out++ = static_cast<std::uint8_t>(u & 0xFF);
                    *out++ = static_cast<std::uint8_t>(u >> 8);
                }
            }
        }
        queue_.Write(bytes_.data(), bytes_.size());
    }

    // Frames come from the running total of milliseconds, so rounding never accumulates. At 11025
    // Hz, four calls of 10 ms reach totals of 110, 220, 330 and 441, and so deliver 110, 110, 110
    // and 111 frames.
    void DeliverMs(std::uint32_t ms, const Signal& signal) {
        ms_ += ms;
        std::uint64_t target = ms_ * format_.nSamplesPerSec / 1000;
        std::size_t frames = target - frames_by_ms_;
        frames_by_ms_ = target;
        Deliver(frames, signal);
    }

  private:
    std::shared_ptr<Device> device_;
    WAVEFORMATEX format_;
    winmm::InputQueue& queue_;
    std::uint64_t frame_ = 0;
    std::uint64_t ms_ = 0;
    std::uint64_t frames_by_ms_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// The caller must hold stateLock. The returned copy shares ownership, so the record outlasts its
// erasure from the list.
std::shared_ptr<Device> Find(UINT device) {
    return device < devices.size() ? devices[device] : nullptr;
}

void RemoveAll() {
    for (auto& d : devices) {
        d->removed = true;
        for (VirtualStream* s : d->streams) s->Lose();
        d->streams.clear();
    }
    devices.clear();
}

class VirtualBackendImpl : public winmm::Backend {
  public:
    UINT NumDevs() override {
        std::lock_guard guard(stateLock);
        return static_cast<UINT>(devices.size());
    }

    bool Caps(UINT device, WAVEINCAPSA& caps) override {
        std::lock_guard guard(stateLock);
        auto d = Find(device);
        if (!d) return false;
        caps = WAVEINCAPSA{};
        caps.vDriverVersion = 0x0100;
        // At most 31 bytes are copied into the cleared record, which leaves the name
        // zero-terminated.
        std::size_t n = std::min(d->name.size(), MAXPNAMELEN - 1);
        std::memcpy(caps.szPname, d->name.data(), n);
        caps.dwFormats = d->formats;
        // Stereo bits sit at odd positions.
        caps.wChannels = (d->formats & 0xAAAAAu) != 0 ? 2 : 1;
        return true;
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX& format, winmm::InputQueue& queue, bool query,
                  std::unique_ptr<winmm::Stream>& stream) override {
        std::lock_guard guard(stateLock);
        auto d = Find(device);
        if (!d) return MMSYSERR_BADDEVICEID;
        if (d->openError != MMSYSERR_NOERROR) return d->openError;
        DWORD bit = winmm::StandardFormatBit(format.nSamplesPerSec, format.nChannels,
                                             format.wBitsPerSample);
        // Only a format with a standard bit can be refused here; when the bit is 0, the open goes
        // ahead.
        if (bit != 0 && (d->formats & bit) == 0) return WAVERR_BADFORMAT;
        // A query passes the same checks but attaches no stream.
        if (!query) stream = std::make_unique<VirtualStream>(d, format, queue);
        return MMSYSERR_NOERROR;
    }
};

}  // namespace

void Use() {
    {
        // The inner block frees the lock before the backend is switched, so that call does not run
        // under it.
        std::lock_guard guard(stateLock);
        RemoveAll();
    }
    winmm::SelectBackend(&winmm::VirtualBackend());
}

void UseSoundServer() {
    {
        std::lock_guard guard(stateLock);
        RemoveAll();
    }
    winmm::SelectBackend(nullptr);
}

UINT AddDevice(const std::string& name, DWORD formats) {
    std::lock_guard guard(stateLock);
    auto d = std::make_shared<Device>();
    d->name = name;
    d->formats = formats;
    devices.push_back(std::move(d));
    return static_cast<UINT>(devices.size() - 1);
}

void RemoveDevice(UINT device) {
    std::lock_guard guard(stateLock);
    auto d = Find(device);
    if (!d) return;
    d->removed = true;
    // The handles keep their (now orphaned) device record until they close.
    for (VirtualStream* s : d->streams) s->Lose();
    d->streams.clear();
    devices.erase(devices.begin() + device);
}

void RenameDevice(UINT device, const std::string& name) {
    std::lock_guard guard(stateLock);
    if (auto d = Find(device)) d->name = name;
}

// Affects later capability reads and opens; streams already open keep their format.
void SetFormats(UINT device, DWORD formats) {
    std::lock_guard guard(stateLock);
    if (auto d = Find(device)) d->formats = formats;
}

void SetOpenError(UINT device, MMRESULT error) {
    std::lock_guard guard(stateLock);
    if (auto d = Find(device)) d->openError = error;
}

// Each stream passes its own frame count to the signal, so one opened later starts from frame 0.
void Deliver(UINT device, std::size_t frames, const Signal& signal) {
    std::lock_guard guard(stateLock);
    if (auto d = Find(device)) {
        for (VirtualStream* s : d->streams) s->Deliver(frames, signal);
    }
}

void DeliverMs(UINT device, std::uint32_t ms, const Signal& signal) {
    std::lock_guard guard(stateLock);
    if (auto d = Find(device)) {
        for (VirtualStream* s : d->streams) s->DeliverMs(ms, signal);
    }
}

int OpenHandles(UINT device) {
    std::lock_guard guard(stateLock);
    auto d = Find(device);
    return d ? static_cast<int>(d->streams.size()) : 0;
}

}  // namespace winmm_virtual

winmm::Backend& winmm::VirtualBackend() {
    static winmm_virtual::VirtualBackendImpl backend;
    return backend;
}
