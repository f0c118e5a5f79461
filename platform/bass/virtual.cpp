// The virtual devices of the tests. The output takes samples from a playback only when the test
// moves the clock, so what is heard and when is known exactly.
#include "platform/bass/virtual.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/bass/backend.h"

namespace bass {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDecodeWait = std::chrono::seconds(5);  // the most Advance waits for samples

class VirtualOutput;

// One mutex guards these fields for both the backend calls and the test's controls. outputs holds
// plain pointers that own nothing: each VirtualOutput adds itself when made and removes itself
// when destroyed. heard is keyed by the output's label and outlives the output, so a second
// playback with the same label appends to the same log.
struct Devices {
    std::mutex lock;
    bool available = true;
    std::uint32_t latencyMs = 0;
    std::vector<VirtualOutput*> outputs;
    std::map<std::uint32_t, std::vector<std::uint8_t>> heard;
    std::vector<bass_virtual::CaptureDevice> capture;
};

Devices& State() {
    static Devices devices;
    return devices;
}

class VirtualOutput : public Output {
  public:
    VirtualOutput(std::uint32_t label, const Format& format, Source& source, std::uint32_t volume)
        : label_(label), format_(format), source_(source), volume_(volume) {
        std::lock_guard guard(State().lock);
        State().outputs.push_back(this);
    }
    // Advance runs with this lock held, so destruction waits for a running one to end, and none
    // can reach the object afterwards.
    ~VirtualOutput() override {
        std::lock_guard guard(State().lock);
        auto& all = State().outputs;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    void Start() override { running_ = true; }
    void Pause() override { running_ = false; }
    std::uint64_t Heard() override {
        std::lock_guard guard(State().lock);
        return heard_;
    }
    bool Done() override {
        std::lock_guard guard(State().lock);
        return done_;
    }
    void SetVolume(std::uint32_t volume) override {
        std::lock_guard guard(State().lock);
        volume_ = volume;
    }

    std::uint32_t label() const { return label_; }
    bool running() const { return running_; }
    std::uint32_t volume() const { return volume_; }

    // With the devices locked: the clock moves on by ms.
    void Advance(std::uint32_t ms, std::uint32_t latencyMs, std::vector<std::uint8_t>& log) {
        if (!running_ || done_) return;
        const std::uint64_t align = format_.Align();
        // The division comes before the multiplication by align, so the step is a whole number of
        // frames. At 44100 Hz with an align of 4, 10 ms gives 441 frames, or 1764 bytes; 1 ms
        // gives 44 frames, the fraction being dropped in each call.
        const std::uint64_t target = heard_ + format_.rate * std::uint64_t{ms} / 1000 * align;
        const std::uint64_t ahead = format_.rate * std::uint64_t{latencyMs} / 1000 * align;
        // Take samples up to the latency beyond the new time, waiting for the decoder.
        const auto giveUp = Clock::now() + kDecodeWait;
        std::uint8_t block[4096];
        // If the latency was lowered since the last call, pulled_ may already be past this goal;
        // then nothing is taken until the clock catches up.
        while (pulled_ < target + ahead) {
            // A request is cut to whole frames: with an align of 6, 4096 % 6 is 4, so at most 4092
            // bytes are asked for at once.
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
                sizeof block - sizeof block % align, target + ahead - pulled_));
            std::size_t got = source_.Pull(block, want);
            pending_.insert(pending_.end(), block, block + got);
            pulled_ += got;
            // An empty pull means either the end of the source or a decoder that is behind. The
            // deadline is looked at only here, so a source that keeps delivering is not cut off by
            // it.
            if (got == 0) {
                if (source_.Finished() || Clock::now() > giveUp) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // When the source came up short, time stops at the last sample taken: from 0 with a target
        // of 1764 and only 1000 bytes pulled, 1000 are heard. Neither bound is below heard_, so
        // the difference on the next line cannot be negative.
        const std::uint64_t now = std::min(target, pulled_);
        const auto heardNow = static_cast<std::ptrdiff_t>(now - heard_);
        log.insert(log.end(), pending_.begin(), pending_.begin() + heardNow);
        pending_.erase(pending_.begin(), pending_.begin() + heardNow);
        heard_ = now;
        // With latency the source can be finished while pending_ still holds samples, so the end
        // also needs everything pulled to have been heard.
        if (heard_ == pulled_ && source_.Finished()) done_ = true;
    }

  private:
    const std::uint32_t label_;
    const Format format_;
    Source& source_;
    std::uint32_t volume_;
    bool running_ = false;
    bool done_ = false;
    // Both positions count bytes since this playback began; pending_ holds exactly pulled_ -
    // heard_ bytes between calls to Advance.
    std::uint64_t pulled_ = 0;
    std::uint64_t heard_ = 0;
    std::deque<std::uint8_t> pending_;  // pulled, not yet heard
};

// Call with the devices locked, and use the pointer only while they stay so, because
// SetCaptureDevices replaces the list it points into. With duplicate names the first device wins.
const bass_virtual::CaptureDevice* FindDevice(const std::string& name) {
    for (const auto& d : State().capture) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

class VirtualBackendImpl : public Backend {
  public:
    bool Init() override {
        std::lock_guard guard(State().lock);
        return State().available;
    }

    std::unique_ptr<Output> Open(std::uint32_t label, const Format& format, Source& source,
                                 std::uint32_t volume) override {
        {
            // The lock ends with this block because the VirtualOutput constructor takes it again,
            // and a std::mutex locked twice by one thread would deadlock.
            std::lock_guard guard(State().lock);
            if (!State().available) return nullptr;
        }
        return std::make_unique<VirtualOutput>(label, format, source, volume);
    }

    std::optional<std::string> RecordDevice(int device) override {
        std::lock_guard guard(State().lock);
        const auto& all = State().capture;
        if (device < 0 || static_cast<std::size_t>(device) >= all.size()) return std::nullopt;
        return all[static_cast<std::size_t>(device)].name;
    }

    bool GetInputs(const std::string& device, Inputs& out) override {
        std::lock_guard guard(State().lock);
        const auto* d = FindDevice(device);
        if (d == nullptr) return false;
        out.master = Input{d->master.name, d->master.off, d->master.level};
        out.inputs.clear();
        for (const auto& i : d->inputs) out.inputs.push_back(Input{i.name, i.off, i.level});
        return true;
    }

    bool SetInput(const std::string& device, int input, std::optional<bool> on,
                  std::optional<std::uint32_t> level) override {
        std::lock_guard guard(State().lock);
        // Casting const away is valid here because the devices in State() are not const
        // themselves; FindDevice returns a const pointer only by its signature.
        auto* d = const_cast<bass_virtual::CaptureDevice*>(FindDevice(device));
        if (d == nullptr) return false;
        bass_virtual::InputState* target = nullptr;
        if (input == -1) {
            target = &d->master;
        } else if (input >= 0 && static_cast<std::size_t>(input) < d->inputs.size()) {
            target = &d->inputs[static_cast<std::size_t>(input)];
        }
        // An index below -1 or past the last input leaves target null, so the call fails with
        // nothing changed.
        if (target == nullptr) return false;
        // An absent optional leaves its setting as it was, and with both absent the call still
        // succeeds.
        if (on) target->off = !*on;
        if (level) target->level = *level;
        return true;
    }
};

}  // namespace

Backend& VirtualBackend() {
    State();  // outlives the backend, and so every output
    static VirtualBackendImpl backend;
    return backend;
}

}  // namespace bass

namespace bass_virtual {

using bass::State;

void Use() {
    {
        std::lock_guard guard(State().lock);
        State().available = true;
        State().latencyMs = 0;
        State().heard.clear();
        State().capture.clear();
    }
    // Called after the lock is released, since Init, Open and an output's destructor all take it.
    // The list of outputs is not reset above: its entries belong to living playbacks, which remove
    // themselves.
    bass::SelectBackend(&bass::VirtualBackend());
}

void UseSoundServer() {
    bass::SelectBackend(nullptr);
}

// Only Init and later Open calls look at this; playbacks already open go on.
void SetOutputAvailable(bool available) {
    std::lock_guard guard(State().lock);
    State().available = available;
}

void SetLatency(std::uint32_t ms) {
    std::lock_guard guard(State().lock);
    State().latencyMs = ms;
}

// The lock is held throughout, also while an output waits for its decoder, so a source's Pull and
// Finished must not call anything that takes it. Outputs move one after another in the order they
// were opened, each with its own decoding deadline.
void Advance(std::uint32_t ms) {
    std::lock_guard guard(State().lock);
    for (auto* output : State().outputs) {
        output->Advance(ms, State().latencyMs, State().heard[output->label()]);
    }
}

std::vector<std::uint8_t> Heard(HSTREAM stream) {
    std::lock_guard guard(State().lock);
    auto it = State().heard.find(stream);
    return it != State().heard.end() ? it->second : std::vector<std::uint8_t>{};
}

// Drops only the log. A living playback keeps its position, and the next Advance starts a new log
// from there.
void ClearHeard(HSTREAM stream) {
    std::lock_guard guard(State().lock);
    State().heard.erase(stream);
}

namespace {

// Call with the devices locked; the output may be destroyed as soon as the lock is released.
const bass::VirtualOutput* OutputOf(HSTREAM stream) {
    for (const auto* output : State().outputs) {
        if (output->label() == stream) return output;
    }
    return nullptr;
}

}  // namespace

bool HasOutput(HSTREAM stream) {
    std::lock_guard guard(State().lock);
    return OutputOf(stream) != nullptr;
}

bool Running(HSTREAM stream) {
    std::lock_guard guard(State().lock);
    const auto* output = OutputOf(stream);
    return output != nullptr && output->running();
}

// A result of 0 can also be a playback at volume 0; HasOutput tells the two apart.
std::uint32_t OutputVolume(HSTREAM stream) {
    std::lock_guard guard(State().lock);
    const auto* output = OutputOf(stream);
    return output != nullptr ? output->volume() : 0;
}

// Replaces the whole list, so changes made earlier through SetInput are lost.
void SetCaptureDevices(const std::vector<CaptureDevice>& devices) {
    std::lock_guard guard(State().lock);
    State().capture = devices;
}

CaptureDevice GetCaptureDevice(int device) {
    std::lock_guard guard(State().lock);
    const auto& all = State().capture;
    if (device < 0 || static_cast<std::size_t>(device) >= all.size()) return {};
    return all[static_cast<std::size_t>(device)];
}

}  // namespace bass_virtual
