// The sound-server backend: PulseAudio through the process's one connection (platform/pulse).
// Each playback is a playback stream on the default sink, fed from the stream's ring on the
// connection's thread; what is being heard follows from the server's timing reports. The
// recording side reads and sets the mute and volume of a capture source. Every wait for the
// server is bounded: without a server the calls fail at once, and a server that stops answering
// costs at most a second or two.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bass/backend.h"
#include "platform/pulse/Connection.h"

namespace bass {

namespace {

constexpr pa_usec_t kReplyTimeout = 1000 * PA_USEC_PER_MSEC;  // the longest wait for one answer
// For 16-bit stereo at 44100 Hz, which is 176400 bytes a second, this comes to 26460 bytes, and
// kRequest to 3528.
constexpr pa_usec_t kTargetLatency = 150 * PA_USEC_PER_MSEC;  // the server's buffer for a playback
constexpr pa_usec_t kRequest = 20 * PA_USEC_PER_MSEC;         // the smallest request for more
// The ring may be empty when the server asks for data, so it is also looked at on a timer;
// otherwise samples decoded later could wait with nothing to send them.
constexpr pa_usec_t kKick = 20 * PA_USEC_PER_MSEC;  // how often a stream's ring is looked at

// Maps 0 to 100 linearly onto 0 to PA_VOLUME_NORM (65536): 50 gives 32768, and 33 gives 21626.88,
// rounded to 21627. A level above 100 is not capped here and amplifies.
pa_volume_t VolumeOf(std::uint32_t level) {
    return static_cast<pa_volume_t>(std::nearbyint(level * (PA_VOLUME_NORM / 100.0)));
}

// The inverse of VolumeOf: 21627 gives 33.0002 and so 33 again, so a level that was set reads back
// unchanged. A source amplified beyond the norm, say 98304, reports 100.
std::uint32_t LevelOf(pa_volume_t volume) {
    double level = std::nearbyint(volume * (100.0 / PA_VOLUME_NORM));
    return static_cast<std::uint32_t>(std::min(level, 100.0));
}

// What the recording side needs of a source.
struct SourceState {
    // Set when the server delivers an entry. The end of the list alone also completes the query,
    // so ReadSource needs this to tell a missing source from a found one.
    bool found = false;
    std::string description;
    bool mute = false;
    // One value per channel; SetInput starts from it to keep the channels' balance.
    pa_cvolume volume{};
    std::vector<std::string> ports;
};

class PulseOutput : public Output {
  public:
    PulseOutput(pulse::Connection& connection, const Format& format, Source& source);
    ~PulseOutput() override;
    bool Connect(pa_context* context, std::uint32_t volume);
    void Start() override { Cork(false); }
    void Pause() override { Cork(true); }
    std::uint64_t Heard() override;
    bool Done() override;
    void SetVolume(std::uint32_t volume) override;

  private:
    void Cork(bool cork);
    void Write();
    static void OnState(pa_stream* s, void* self);
    static void OnWrite(pa_stream* s, std::size_t bytes, void* self);
    static void OnUnderflow(pa_stream* s, void* self);
    static void OnKick(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self);

    pulse::Connection& connection_;
    Source& source_;
    pa_sample_spec spec_{};
    pa_stream* stream_ = nullptr;
    pa_time_event* kick_ = nullptr;
    bool playing_ = false;  // uncorked; with the loop locked
    std::atomic<std::uint64_t> written_{0};
    std::uint64_t heard_ = 0;  // window thread: the last answer
    std::atomic<bool> failed_{false};
    // When the sink will have played what it held as the server ran out of the finished source's
    // data (steady clock, microseconds); 0 before.
    std::atomic<std::int64_t> playedOutAt_{0};
};

std::int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PulseBackendImpl : public Backend {
  public:
    static PulseBackendImpl& Instance() {
        static PulseBackendImpl backend;
        return backend;
    }

    bool Init() override {
        EnsureStarted();
        return connection_.Ready();
    }

    std::unique_ptr<Output> Open(std::uint32_t, const Format& format, Source& source,
                                 std::uint32_t volume) override {
        EnsureStarted();
        if (!connection_.Ready()) return nullptr;
        auto output = std::make_unique<PulseOutput>(connection_, format, source);
        connection_.Lock();
        pa_context* context = connection_.Context();
        bool ok = context != nullptr && output->Connect(context, volume);
        connection_.Unlock();
        if (!ok) return nullptr;
        return output;
    }

    // The default source first, then the others in the server's order.
    std::optional<std::string> RecordDevice(int device) override {
        EnsureStarted();
        if (!connection_.Ready() || device < 0) return std::nullopt;
        struct Listing {
            bool haveServer = false;
            bool haveList = false;
            std::string defaultName;
            std::vector<std::string> names;
        } listing;
        connection_.Lock();
        bool ok = false;
        if (pa_context* context = connection_.Context()) {
            pa_operation* server = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* info, void* data) {
                    auto* l = static_cast<Listing*>(data);
                    if (info != nullptr && info->default_source_name != nullptr) {
                        l->defaultName = info->default_source_name;
                    }
                    l->haveServer = true;
                    pulse::Connection::Instance().Signal();
                },
                &listing);
            pa_operation* list = pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* l = static_cast<Listing*>(data);
                    if (eol == 0 && info != nullptr) {
                        l->names.emplace_back(info->name);
                        return;
                    }
                    l->haveList = true;
                    pulse::Connection::Instance().Signal();
                },
                &listing);
            const bool serverDone = connection_.Await(server, kReplyTimeout);
            const bool listDone = connection_.Await(list, kReplyTimeout);
            ok = serverDone && listDone && listing.haveServer && listing.haveList;
        }
        connection_.Unlock();
        if (!ok) return std::nullopt;
        auto& names = listing.names;
        std::stable_partition(names.begin(), names.end(),
                              [&](const std::string& n) { return n == listing.defaultName; });
        if (static_cast<std::size_t>(device) >= names.size()) return std::nullopt;
        return names[static_cast<std::size_t>(device)];
    }

    // The source's ports are its inputs, all switched and levelled with the source itself;
    // a source without ports is one input of its own name.
    bool GetInputs(const std::string& device, Inputs& out) override {
        SourceState state;
        if (!ReadSource(device, state)) return false;
        // The loudest channel stands for the source: channels at 40 and 80 report 80. SetInput
        // scales by the same maximum, so the level set is the level read.
        Input whole{state.description, state.mute, LevelOf(pa_cvolume_max(&state.volume))};
        out.master = whole;
        out.inputs.clear();
        for (const auto& port : state.ports) {
            out.inputs.push_back(Input{port, whole.off, whole.level});
        }
        if (out.inputs.empty()) out.inputs.push_back(whole);
        return true;
    }

    // Switching an input on unmutes the source; it never changes the source's active port.
    bool SetInput(const std::string& device, int input, std::optional<bool> on,
                  std::optional<std::uint32_t> level) override {
        SourceState state;
        if (!ReadSource(device, state)) return false;
        const std::size_t count = std::max<std::size_t>(state.ports.size(), 1);
        if (input < -1 || (input >= 0 && static_cast<std::size_t>(input) >= count)) return false;
        connection_.Lock();
        pa_context* context = connection_.Context();
        bool ok = context != nullptr;
        if (ok && on) {
            ok = AwaitSuccess(pa_context_set_source_mute_by_name(context, device.c_str(), !*on,
                                                                 OnSuccess, &success_));
        }
        if (ok && level) {
            pa_cvolume volume = state.volume;
            const pa_volume_t target = VolumeOf(*level);
            // Keep the balance between the channels where there is one to keep.
            if (!pa_cvolume_valid(&volume) || pa_cvolume_max(&volume) == PA_VOLUME_MUTED) {
                pa_cvolume_set(&volume, std::max<unsigned>(volume.channels, 1), target);
            } else {
                pa_cvolume_scale(&volume, target);
            }
            ok = AwaitSuccess(pa_context_set_source_volume_by_name(context, device.c_str(), &volume,
                                                                   OnSuccess, &success_));
        }
        connection_.Unlock();
        return ok;
    }

  private:
    bool AwaitSuccess(pa_operation* op) {
        success_ = -1;
        return connection_.Await(op, kReplyTimeout) && success_ == 1;
    }

    static void OnSuccess(pa_context*, int success, void* flag) {
        *static_cast<int*>(flag) = success != 0 ? 1 : 0;
        pulse::Connection::Instance().Signal();
    }

    bool ReadSource(const std::string& device, SourceState& state) {
        EnsureStarted();
        if (!connection_.Ready()) return false;
        struct Reply {
            SourceState* state;
            bool done = false;
        } reply{&state};
        connection_.Lock();
        bool ok = false;
        if (pa_context* context = connection_.Context()) {
            pa_operation* op = pa_context_get_source_info_by_name(
                context, device.c_str(),
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* r = static_cast<Reply*>(data);
                    if (eol == 0 && info != nullptr) {
                        SourceState& s = *r->state;
                        s.found = true;
                        s.description =
                            info->description != nullptr ? info->description : info->name;
                        s.mute = info->mute != 0;
                        s.volume = info->volume;
                        s.ports.clear();
                        for (std::uint32_t i = 0; i < info->n_ports; ++i) {
                            const pa_source_port_info* p = info->ports[i];
                            s.ports.emplace_back(p->description != nullptr ? p->description
                                                                           : p->name);
                        }
                        return;
                    }
                    r->done = true;
                    pulse::Connection::Instance().Signal();
                },
                &reply);
            ok = connection_.Await(op, kReplyTimeout) && reply.done && state.found;
        }
        connection_.Unlock();
        return ok;
    }

    // The first call joins the connection and waits up to a second for the server.
    void EnsureStarted() {
        std::call_once(started_, [this] {
            connection_.Join(nullptr, [this] { return connection_.Ready(); });
        });
    }

    // Made first, so that the connection outlives the backend.
    pulse::Connection& connection_ = pulse::Connection::Instance();
    std::once_flag started_;
    int success_ = -1;
};

PulseOutput::PulseOutput(pulse::Connection& connection, const Format& format, Source& source)
    : connection_(connection), source_(source) {
    spec_.format = format.bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec_.rate = format.rate;
    spec_.channels = static_cast<std::uint8_t>(format.channels);
}

// With the loop locked.
bool PulseOutput::Connect(pa_context* context, std::uint32_t volume) {
    if (!pa_sample_spec_valid(&spec_)) return false;
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec_.channels, PA_CHANNEL_MAP_WAVEEX);
    stream_ = pa_stream_new(context, "Zembrel playback", &spec_, &map);
    if (stream_ == nullptr) return false;
    pa_stream_set_state_callback(stream_, OnState, this);
    pa_stream_set_write_callback(stream_, OnWrite, this);
    pa_stream_set_underflow_callback(stream_, OnUnderflow, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatency, &spec_));
    // Playback starts with the first frame: the ring is filled before, and a file shorter than
    // the buffer must play too.
    attr.prebuf = static_cast<std::uint32_t>(pa_frame_size(&spec_));
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequest, &spec_));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                       PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    pa_cvolume cv;
    pa_cvolume_set(&cv, spec_.channels, VolumeOf(volume));
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, &cv, nullptr) < 0) {
        return false;
    }
    auto settled = [this] {
        pa_stream_state_t st = pa_stream_get_state(stream_);
        return st == PA_STREAM_READY || st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
    };
    connection_.Wait(settled, pulse::kStreamTimeout);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return false;
    kick_ = connection_.NewTimer(kKick, OnKick, this);
    Write();
    return true;
}

PulseOutput::~PulseOutput() {
    if (stream_ == nullptr) return;
    connection_.Lock();
    connection_.FreeTimer(kick_);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_state_t st = pa_stream_get_state(stream_);
    if (st == PA_STREAM_READY || st == PA_STREAM_CREATING) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    connection_.Unlock();
}

void PulseOutput::Cork(bool cork) {
    connection_.Lock();
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
        if (pa_operation* o = pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(o);
        }
        playing_ = !cork;
        Write();
    }
    connection_.Unlock();
}

// The bytes the server has taken, less what the sink holds ahead of its output at the last
// timing update, plus the time since then. The stream's own playback time is not used: it runs
// on while a new stream waits behind what the sink rendered before it came.
std::uint64_t PulseOutput::Heard() {
    connection_.Lock();
    const pa_timing_info* t = pa_stream_get_state(stream_) == PA_STREAM_READY
                                  ? pa_stream_get_timing_info(stream_)
                                  : nullptr;
    if (t != nullptr && t->read_index_corrupt == 0 && t->read_index > 0) {
        timeval now;
        pa_gettimeofday(&now);
        const auto read = static_cast<std::uint64_t>(t->read_index);
        double usec = static_cast<double>(pa_bytes_to_usec(read, &spec_)) +
                      static_cast<double>(t->transport_usec) - static_cast<double>(t->sink_usec) +
                      static_cast<double>(pa_timeval_diff(&now, &t->timestamp)) *
                          (pa_timeval_cmp(&now, &t->timestamp) >= 0 ? 1 : -1);
        if (usec > 0) {
            std::uint64_t bytes = pa_usec_to_bytes(static_cast<pa_usec_t>(usec), &spec_);
            bytes = std::min({bytes, read, written_.load()});
            heard_ = std::max(heard_, bytes);  // never back, also when the sink rewinds
        }
    }
    connection_.Unlock();
    return heard_;
}

// Heard to the end, or played out: once the server has run out of the finished source's data,
// the sink's latency later. (The estimate of what is heard can stay short of the end by about
// the sink's latency, which the sink keeps while it renders on without this stream.)
bool PulseOutput::Done() {
    if (failed_.load()) return true;
    if (!source_.Finished()) return false;
    const std::int64_t playedOut = playedOutAt_.load();
    return (playedOut != 0 && SteadyMicroseconds() >= playedOut) || Heard() >= written_.load();
}

void PulseOutput::SetVolume(std::uint32_t volume) {
    connection_.Lock();
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
        pa_cvolume cv;
        pa_cvolume_set(&cv, spec_.channels, VolumeOf(volume));
        if (pa_operation* o = pa_context_set_sink_input_volume(pa_stream_get_context(stream_),
                                                               pa_stream_get_index(stream_), &cv,
                                                               nullptr, nullptr)) {
            pa_operation_unref(o);
        }
    }
    connection_.Unlock();
}

// The loop's thread: hands the server what the ring holds, up to what it asks for.
void PulseOutput::Write() {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    std::size_t want = pa_stream_writable_size(stream_);
    if (want == static_cast<std::size_t>(-1)) return;
    // The server may lend less memory than asked for, so the request is filled in several rounds.
    while (want > 0) {
        void* data = nullptr;
        std::size_t n = want;
        if (pa_stream_begin_write(stream_, &data, &n) < 0 || data == nullptr || n == 0) break;
        // The samples go straight into the memory lent by the library, without a buffer in
        // between.
        std::size_t got = source_.Pull(static_cast<std::uint8_t*>(data), n);
        if (got == 0) {
            // Hands the unused memory back. The ring is empty for now; OnKick or OnWrite tries
            // again.
            pa_stream_cancel_write(stream_);
            break;
        }
        if (pa_stream_write(stream_, data, got, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
        // Counted after the server has accepted the bytes, so Done does not wait for some that
        // never arrived.
        written_.fetch_add(got);
        // The minimum keeps the unsigned count from wrapping below zero.
        want -= std::min(want, got);
    }
}

void PulseOutput::OnState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseOutput*>(self);
    pa_stream_state_t st = pa_stream_get_state(s);
    if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) me->failed_.store(true);
    me->connection_.Signal();
}

void PulseOutput::OnUnderflow(pa_stream* s, void* self) {
    auto* me = static_cast<PulseOutput*>(self);
    if (!me->source_.Finished()) return;
    // What the sink holds is at most its latency, which the stream's target bounds unless the
    // sink runs with a longer one; the last timing report may have caught it low.
    const pa_timing_info* t = pa_stream_get_timing_info(s);
    const pa_usec_t latency = std::max(t != nullptr ? t->sink_usec : 0, kTargetLatency);
    me->playedOutAt_.store(SteadyMicroseconds() + static_cast<std::int64_t>(latency));
}

// The size passed in is not used; Write asks for the writable size itself.
void PulseOutput::OnWrite(pa_stream*, std::size_t, void* self) {
    static_cast<PulseOutput*>(self)->Write();
}

void PulseOutput::OnKick(pa_mainloop_api*, pa_time_event* e, const timeval*, void* self) {
    auto* me = static_cast<PulseOutput*>(self);
    me->Write();
    // Fresh timing while playing, for Heard.
    if (me->playing_) {
        if (pa_operation* o = pa_stream_update_timing_info(me->stream_, nullptr, nullptr)) {
            pa_operation_unref(o);
        }
    }
    me->connection_.RestartTimer(e, kKick);
}

}  // namespace

// Getting the backend does not contact the server yet; the first Init, Open or recording call
// does.
Backend& PulseBackend() {
    return PulseBackendImpl::Instance();
}

}  // namespace bass
