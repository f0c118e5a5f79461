#include "platform/bass/bass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/bass/backend.h"
#include "platform/bass/channel.h"
#include "platform/bass/decoder.h"

namespace bass {

namespace {

constexpr BOOL kTrue = -1;
constexpr BOOL kFalse = 0;
constexpr DWORD kMaxData = 256u << 20;  // larger requests are flags of calls not offered here
constexpr auto kFeedInterval = std::chrono::milliseconds(10);

// Null stands for the sound server, which Current() then creates on first use.
std::atomic<Backend*> selected{nullptr};

Backend& Current() {
    Backend* b = selected.load();
    return b != nullptr ? *b : PulseBackend();
}

// The library's state. The streams' table is shared with the feeder thread, which decodes ahead
// of every playing stream; everything else belongs to the calling thread.
class Library {
  public:
    Library() {
        // Constructed first, so destroyed after every stream that plays through them.
        PulseBackend();
        VirtualBackend();
    }
    // The feeder must be joined here, since destroying a std::thread that is still joinable ends
    // the program. The join also drops the stream references the feeder may still hold.
    ~Library() {
        FreeAll();
        StopFeeder();
    }

    // Handles count up from 1. After 0xFFFFFFFF the counter wraps to 0, which is skipped because
    // it means failure to callers, as are handles still in use.
    HSTREAM Add(std::unique_ptr<Decoder> decoder) {
        auto channel = std::make_shared<Channel>(std::move(decoder));
        std::lock_guard guard(lock_);
        do {
            ++next_;
        } while (next_ == 0 || streams_.count(next_) != 0);
        streams_.emplace(next_, std::move(channel));
        return next_;
    }

    // Hands out a shared reference, so the channel stays alive for the caller even if it is
    // removed from the table meanwhile.
    std::shared_ptr<Channel> Find(DWORD handle) {
        std::lock_guard guard(lock_);
        auto it = streams_.find(handle);
        return it != streams_.end() ? it->second : nullptr;
    }

    // The entry leaves the table under the lock, but Release runs after it is dropped, so the
    // feeder is not held up in All() meanwhile. Removing the same handle again returns false.
    bool Remove(DWORD handle) {
        std::shared_ptr<Channel> channel;
        {
            std::lock_guard guard(lock_);
            auto it = streams_.find(handle);
            if (it == streams_.end()) return false;
            channel = std::move(it->second);
            streams_.erase(it);
        }
        channel->Release();
        return true;
    }

    // Swapping empties the table in one step, so the channels can be released without holding the
    // lock.
    void FreeAll() {
        std::unordered_map<HSTREAM, std::shared_ptr<Channel>> streams;
        {
            std::lock_guard guard(lock_);
            streams.swap(streams_);
        }
        for (auto& [handle, channel] : streams) channel->Release();
    }

    // A snapshot of the table: callers can work through the channels at length without holding the
    // lock, and a stream removed meanwhile lives until the snapshot goes.
    std::vector<std::shared_ptr<Channel>> All() {
        std::lock_guard guard(lock_);
        std::vector<std::shared_ptr<Channel>> all;
        all.reserve(streams_.size());
        for (auto& [handle, channel] : streams_) all.push_back(channel);
        return all;
    }

    // Does nothing while a feeder exists; joinable() serves as the running mark. The stop flag is
    // cleared before the thread starts, or a restarted feeder would end at once.
    void StartFeeder() {
        std::lock_guard guard(feeder_lock_);
        if (feeder_.joinable()) return;
        stop_ = false;
        feeder_ = std::thread([this] { FeedLoop(); });
    }

    void StopFeeder() {
        {
            std::lock_guard guard(feeder_lock_);
            if (!feeder_.joinable()) return;
            stop_ = true;
        }
        // The lock is released before the join, because FeedLoop has to take it again to see the
        // flag and leave.
        wake_.notify_all();
        feeder_.join();
        feeder_ = std::thread();
    }

    // Required by BASS_ChannelPlay and BASS_Free; creating and measuring streams work without it.
    bool initialised = false;
    // Kept across BASS_Free, so a later BASS_Init goes on with the same level.
    DWORD volume = 100;

    // Recording side: the devices set up, by number, as the backend names them.
    std::map<int, std::string> recordDevices;
    int recordDevice = -1;  // the one the input calls act on; -1 none
    std::string inputName;  // the text BASS_RecordGetInputName gave last

  private:
    void FeedLoop() {
        std::unique_lock guard(feeder_lock_);
        while (!stop_) {
            // Feeding runs unlocked, so StopFeeder can set the flag at any time. If it does so
            // during a pass, the wait below checks the flag first and returns without sleeping.
            guard.unlock();
            for (auto& channel : All()) channel->Feed();
            guard.lock();
            wake_.wait_for(guard, kFeedInterval, [this] { return stop_; });
        }
    }

    std::mutex lock_;
    std::unordered_map<HSTREAM, std::shared_ptr<Channel>> streams_;
    HSTREAM next_ = 0;

    std::mutex feeder_lock_;
    std::condition_variable wake_;
    std::thread feeder_;
    bool stop_ = false;
};

Library& Lib() {
    static Library library;
    return library;
}

BOOL Result(bool ok) {
    return ok ? kTrue : kFalse;
}

// Packs level and switch into one value: an input that is off with a level of 130 gives
// BASS_INPUT_OFF with 100 in the low bits.
DWORD InputFlags(const Input& input) {
    return (input.off ? BASS_INPUT_OFF : 0) | std::min<DWORD>(input.level, 100);
}

// The input calls' device: its inputs now, or false.
bool CurrentInputs(Inputs& inputs) {
    Library& lib = Lib();
    auto it = lib.recordDevices.find(lib.recordDevice);
    return it != lib.recordDevices.end() && Current().GetInputs(it->second, inputs);
}

// The pointer refers into the caller's inputs and is valid only as long as they are. An index past
// the end gives null.
const Input* FindInput(const Inputs& inputs, int input) {
    if (input == -1) return &inputs.master;
    if (input < 0 || static_cast<std::size_t>(input) >= inputs.inputs.size()) return nullptr;
    return &inputs.inputs[static_cast<std::size_t>(input)];
}

}  // namespace

// Null goes back to the sound server. Device names already in record_devices came from the backend
// selected at the time, so switch before BASS_RecordInit.
void SelectBackend(Backend* backend) {
    selected.store(backend);
}

}  // namespace bass

using bass::Lib;

// Device -1 and 1 are the default output device; the rate is the output's business, since every
// stream plays in its own.
BOOL BASS_Init(int device, DWORD, DWORD, void*, void*) {
    if (device != -1 && device != 1) return bass::kFalse;
    bass::Library& lib = Lib();
    if (lib.initialised) return bass::kFalse;
    // Set up even when the output device cannot be reached now: it may come later.
    lib.initialised = true;
    // Even when this returns false the library counts as initialised: another BASS_Init is refused
    // until BASS_Free has been called.
    return bass::Result(bass::Current().Init());
}

// Ends playback and invalidates every stream handle, but leaves the recording devices set up.
BOOL BASS_Free() {
    bass::Library& lib = Lib();
    if (!lib.initialised) return bass::kFalse;
    lib.FreeAll();
    lib.StopFeeder();
    lib.initialised = false;
    return bass::kTrue;
}

// Files only, whole; the stream is made whether or not the library is initialised, so that
// files can be measured without an output.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD) {
    if (mem != 0 || file == nullptr || offset != 0 || length != 0) return 0;
    auto decoder = bass::OpenDecoder(static_cast<const char*>(file));
    if (decoder == nullptr) return 0;
    return Lib().Add(std::move(decoder));
}

BOOL BASS_StreamFree(HSTREAM handle) {
    return bass::Result(Lib().Remove(handle));
}

QWORD BASS_ChannelGetLength(DWORD handle) {
    auto channel = Lib().Find(handle);
    return channel != nullptr ? channel->Length() : kBassNoLength;
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
    auto channel = Lib().Find(handle);
    return channel != nullptr ? channel->Position() : kBassNoLength;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr) return -1;
    const bass::Format& f = channel->format();
    // Bytes divided by bytes per second: at 44100 Hz, two channels and 16 bits, Align() is 4, so
    // 352800 / 176400 gives 2 seconds.
    return static_cast<double>(pos) / (static_cast<double>(f.rate) * f.Align());
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr) return bass::kFalse;
    return bass::Result(channel->SetPosition(bass::Current(), handle, pos, Lib().volume));
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr || info == nullptr) return bass::kFalse;
    const bass::Format& f = channel->format();
    info->freq = f.rate;
    info->chans = f.channels;
    info->flags = f.bits == 8 ? BASS_SAMPLE_8BITS : 0;
    info->ctype = channel->Type();
    return bass::kTrue;
}

// The stream's own volume is always full and its pan centred.
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr) return bass::kFalse;
    if (freq != nullptr) *freq = channel->format().rate;
    if (volume != nullptr) *volume = 100;
    if (pan != nullptr) *pan = 0;
    return bass::kTrue;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    bass::Library& lib = Lib();
    auto channel = lib.Find(handle);
    if (channel == nullptr || !lib.initialised) return bass::kFalse;
    // One feeder serves all streams, so later plays find it already running.
    lib.StartFeeder();
    return bass::Result(channel->Play(bass::Current(), handle, restart != 0, lib.volume));
}

BOOL BASS_ChannelPause(DWORD handle) {
    auto channel = Lib().Find(handle);
    return bass::Result(channel != nullptr && channel->Pause());
}

BOOL BASS_ChannelStop(DWORD handle) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr) return bass::kFalse;
    channel->Stop();
    return bass::kTrue;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    auto channel = Lib().Find(handle);
    // An unknown or freed handle reads as stopped, just like a stream that has ended.
    if (channel == nullptr) return BASS_ACTIVE_STOPPED;
    switch (channel->Poll()) {
        case bass::Channel::State::kPlaying:
            return BASS_ACTIVE_PLAYING;
        case bass::Channel::State::kPaused:
            return BASS_ACTIVE_PAUSED;
        default:
            return BASS_ACTIVE_STOPPED;
    }
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    auto channel = Lib().Find(handle);
    if (channel == nullptr || buffer == nullptr || length > bass::kMaxData) return kBassFailed;
    std::size_t bytes = length;
    if (!channel->GetData(static_cast<std::uint8_t*>(buffer), bytes)) return kBassFailed;
    return static_cast<DWORD>(bytes);
}

BOOL BASS_SetVolume(DWORD volume) {
    if (volume > 100) return bass::kFalse;
    bass::Library& lib = Lib();
    // Stored for streams played later, which receive it through BASS_ChannelPlay, then passed on
    // to those that exist now. Values above 100 are refused, not capped.
    lib.volume = volume;
    for (auto& channel : lib.All()) channel->SetVolume(volume);
    return bass::kTrue;
}

DWORD BASS_GetVolume() {
    return Lib().volume;
}

// Device -1 is the default capture device, the same as device 0.
BOOL BASS_RecordInit(int device) {
    if (device == -1) device = 0;
    bass::Library& lib = Lib();
    if (device < 0 || lib.recordDevices.count(device) != 0) return bass::kFalse;
    auto name = bass::Current().RecordDevice(device);
    if (!name) return bass::kFalse;
    lib.recordDevices[device] = *name;
    lib.recordDevice = device;
    return bass::kTrue;
}

BOOL BASS_RecordSetDevice(DWORD device) {
    bass::Library& lib = Lib();
    if (device > 0x7FFFFFFF || lib.recordDevices.count(static_cast<int>(device)) == 0) {
        return bass::kFalse;
    }
    lib.recordDevice = static_cast<int>(device);
    return bass::kTrue;
}

BOOL BASS_RecordFree() {
    bass::Library& lib = Lib();
    if (lib.recordDevices.erase(lib.recordDevice) == 0) return bass::kFalse;
    lib.recordDevice = -1;
    return bass::kTrue;
}

DWORD BASS_RecordGetInput(int input) {
    bass::Inputs inputs;
    if (!bass::CurrentInputs(inputs)) return kBassFailed;
    const bass::Input* found = bass::FindInput(inputs, input);
    return found != nullptr ? bass::InputFlags(*found) : kBassFailed;
}

// BASS_INPUT_ON or BASS_INPUT_OFF switches the input; BASS_INPUT_LEVEL with the level in the low
// 16 bits (0..100, more counts as 100) sets its level; both may come together.
BOOL BASS_RecordSetInput(int input, DWORD setting) {
    bass::Library& lib = Lib();
    auto it = lib.recordDevices.find(lib.recordDevice);
    if (it == lib.recordDevices.end()) return bass::kFalse;
    std::optional<bool> on;
    if ((setting & BASS_INPUT_ON) != 0) on = true;
    if ((setting & BASS_INPUT_OFF) != 0) on = false;
    std::optional<std::uint32_t> level;
    if ((setting & BASS_INPUT_LEVEL) != 0) level = std::min<DWORD>(setting & 0xFFFF, 100);
    if (!on && !level) return bass::kFalse;
    return bass::Result(bass::Current().SetInput(it->second, input, on, level));
}

const char* BASS_RecordGetInputName(int input) {
    bass::Inputs inputs;
    if (!bass::CurrentInputs(inputs)) return nullptr;
    const bass::Input* found = bass::FindInput(inputs, input);
    if (found == nullptr) return nullptr;
    bass::Library& lib = Lib();
    lib.inputName = found->name;
    return lib.inputName.c_str();
}
