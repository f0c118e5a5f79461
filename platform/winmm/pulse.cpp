// The sound-server backend: PulseAudio through the process's one connection (platform/pulse).
// Device 0 is the default source, then the other sources in the server's order. The list is
// kept current from the server's change events, so that the device calls answer from memory.
// Record streams copy their data into the queued buffers on the connection's thread.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pulse/Connection.h"
#include "platform/winmm/backend.h"

namespace winmm {

namespace {

// The most audio delivered at once. The engine polls every 100 ms; 50 ms wakes this thread and
// the server two fifths as often as 20 ms did, and keeps a pause or a stop within half a poll of
// the audio it cuts.
constexpr pa_usec_t kFragment = 50 * 1000;

struct Source {
    std::string name;
    WAVEINCAPSA caps{};
    std::uint32_t rate = 0;  // the rate it runs at, as last listed
};

// The description cut to 31 bytes, without splitting a UTF-8 character.
void CopyName(const char* text, char (&out)[MAXPNAMELEN]) {
    std::size_t n = std::min(std::strlen(text), MAXPNAMELEN - 1);
    if (n == MAXPNAMELEN - 1) {
        // start walks back from byte 31 over continuation bytes to the lead byte of the character
        // lying there. With a two-byte character at bytes 30 and 31, start becomes 30, 30 + 2 is
        // more than 31, and only 30 bytes are copied.
        std::size_t start = n;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // Keep the last character only when it ends within the limit.
        unsigned char lead = static_cast<unsigned char>(text[start]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (start + len > n) n = start;
    }
    // Clearing the whole array supplies the terminating zero: memcpy below copies at most 31 bytes
    // and no terminator.
    std::memset(out, 0, MAXPNAMELEN);
    std::memcpy(out, text, n);
}

pa_sample_spec SpecOf(DWORD rate, WORD channels, WORD bits) {
    pa_sample_spec spec;
    // Any width other than 8 becomes signed 16-bit little-endian, so the width has to be settled
    // before this call.
    spec.format = bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    spec.rate = rate;
    spec.channels = static_cast<std::uint8_t>(channels);
    return spec;
}

// The standard formats a record stream can be opened in: the server converts any source to
// any valid sample format, rate and channel count.
DWORD FormatBits() {
    DWORD bits = 0;
    for (DWORD rate : {11025u, 22050u, 44100u, 48000u, 96000u}) {
        for (WORD channels : {1, 2}) {
            for (WORD width : {8, 16}) {
                pa_sample_spec spec = SpecOf(rate, channels, width);
                if (pa_sample_spec_valid(&spec) && rate <= PA_RATE_MAX) {
                    bits |= StandardFormatBit(rate, channels, width);
                }
            }
        }
    }
    return bits;
}

// Takes a code from pa_context_errno. No case yields MMSYSERR_NOERROR, not even PA_OK, which falls
// to the default, so the error paths of PulseStream::Connect cannot report success.
MMRESULT FromPulseError(int error) {
    switch (error) {
        case PA_ERR_BUSY:
        case PA_ERR_EXIST:
            return MMSYSERR_ALLOCATED;
        case PA_ERR_NOENTITY:
            return MMSYSERR_BADDEVICEID;
        case PA_ERR_NOTSUPPORTED:
        case PA_ERR_INVALID:
        case PA_ERR_TOOLARGE:
            return WAVERR_BADFORMAT;
        case PA_ERR_ACCESS:
        case PA_ERR_AUTHKEY:
            return MMSYSERR_NOTENABLED;
        case PA_ERR_CONNECTIONREFUSED:
        case PA_ERR_CONNECTIONTERMINATED:
        case PA_ERR_BADSTATE:
            return MMSYSERR_NODRIVER;
        default:
            return MMSYSERR_ERROR;
    }
}

// One record stream, feeding one handle's queue.
class PulseStream : public Stream {
  public:
    PulseStream(pulse::Connection& connection, InputQueue& queue, const WAVEFORMATEX& format)
        : connection_(connection), queue_(queue) {
        silence_.fill(format.wBitsPerSample == 8 ? 0x80 : 0x00);
    }
    ~PulseStream() override;
    MMRESULT Connect(pa_context* context, const std::string& source, std::uint32_t sourceRate,
                     const WAVEFORMATEX& format);
    void Start() override;
    void Stop() override;

  private:
    static void OnState(pa_stream* s, void* self);
    static void OnRead(pa_stream* s, std::size_t bytes, void* self);

    pulse::Connection& connection_;
    // Written from the library's thread until the destructor clears the read callback, so the
    // queue must outlive the stream.
    InputQueue& queue_;
    // Null until Connect creates it. The destructor allows for that, but Start and Stop do not:
    // they rely on Open handing out a stream only after Connect succeeded.
    pa_stream* stream_ = nullptr;
    bool running_ = false;  // window thread only
    std::array<std::uint8_t, 4096> silence_{};
};

class PulseBackendImpl : public Backend, private pulse::Client {
  public:
    // A reading of the list still under way is cancelled first: its callbacks would otherwise
    // run on the loop's thread after the backend has gone (at the process's end).
    ~PulseBackendImpl() override {
        connection_.Lock();
        for (pa_operation** o : {&serverInfo_, &sourceList_}) Forget(*o);
        connection_.Unlock();
        connection_.Leave(this);
    }

    // Zero when the loop could not start, when there is no server, or while the first list is
    // still on its way. The list can change right after this returns, so Caps and Open check the
    // number again.
    UINT NumDevs() override {
        EnsureStarted();
        std::lock_guard guard(list_lock_);
        return static_cast<UINT>(devices_.size());
    }

    bool Caps(UINT device, WAVEINCAPSA& caps) override {
        EnsureStarted();
        std::lock_guard guard(list_lock_);
        if (device >= devices_.size()) return false;
        caps = devices_[device].caps;
        return true;
    }

    MMRESULT Open(UINT device, const WAVEFORMATEX& format, InputQueue& queue, bool query,
                  std::unique_ptr<Stream>& stream) override {
        EnsureStarted();
        std::string source;
        std::uint32_t sourceRate = 0;
        {
            std::lock_guard guard(list_lock_);
            if (!connection_.Ready()) return MMSYSERR_NODRIVER;
            if (device >= devices_.size()) return MMSYSERR_BADDEVICEID;
            source = devices_[device].name;
            sourceRate = devices_[device].rate;
        }
        if (query) return MMSYSERR_NOERROR;
        auto s = std::make_unique<PulseStream>(connection_, queue, format);
        connection_.Lock();
        pa_context* context = connection_.Context();
        MMRESULT r = context != nullptr ? s->Connect(context, source, sourceRate, format) : MMSYSERR_NODRIVER;
        connection_.Unlock();
        if (r == MMSYSERR_NOERROR) stream = std::move(s);
        return r;
    }

    static PulseBackendImpl& Instance();

  private:
    // The first call joins the connection and waits up to a second for the server and its list.
    void EnsureStarted() {
        std::call_once(started_, [this] { connection_.Join(this, [this] { return listed_; }); });
    }

    // Everything below runs with the loop locked (on its thread, or the first call's).
    pa_subscription_mask_t Events() const override {
        return static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                   PA_SUBSCRIPTION_MASK_SERVER);
    }

    void Connected(pa_context*) override { Refresh(); }

    // No server: no devices until it is back. What was being read died with the context.
    void Lost() override {
        {
            std::lock_guard guard(list_lock_);
            devices_.clear();
        }
        refreshing_ = false;
        dirty_ = false;
    }

    void Event(pa_subscription_event_type_t, std::uint32_t) override { Refresh(); }

    // Reads the default source and the source list again; events arriving meanwhile make it
    // read once more when done.
    void Refresh() {
        pa_context* context = connection_.Context();
        if (context == nullptr) return;
        if (refreshing_) {
            dirty_ = true;
            return;
        }
        refreshing_ = true;
        dirty_ = false;
        pending_.clear();
        pending_default_.clear();
        Forget(serverInfo_);
        serverInfo_ = pa_context_get_server_info(context, OnServerInfo, this);
        Forget(sourceList_);
        sourceList_ = pa_context_get_source_info_list(context, OnSourceInfo, this);
        if (sourceList_ == nullptr) refreshing_ = false;
    }

    // Lets go of an operation, so that its callback is not called any more if it still runs.
    static void Forget(pa_operation*& operation) {
        if (operation == nullptr) return;
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        operation = nullptr;
    }

    static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self) {
        auto* b = static_cast<PulseBackendImpl*>(self);
        if (c == b->connection_.Context() && info != nullptr &&
            info->default_source_name != nullptr) {
            b->pending_default_ = info->default_source_name;
        }
    }

    static void OnSourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self) {
        auto* b = static_cast<PulseBackendImpl*>(self);
        if (c != b->connection_.Context()) return;
        if (eol == 0 && info != nullptr) {
            Source s;
            s.name = info->name;
            CopyName(info->description != nullptr ? info->description : info->name, s.caps.szPname);
            s.caps.vDriverVersion = 0x0100;
            s.caps.dwFormats = b->format_bits_;
            s.caps.wChannels = 2;  // the server maps any source to mono or stereo
            s.rate = info->sample_spec.rate;
            b->pending_.push_back(std::move(s));
            return;
        }
        // The list is complete: the operation has nothing more to call.
        if (b->sourceList_ != nullptr) pa_operation_unref(b->sourceList_);
        b->sourceList_ = nullptr;
        b->Publish();
    }

    void Publish() {
        auto isDefault = [this](const Source& s) { return s.name == pending_default_; };
        std::stable_partition(pending_.begin(), pending_.end(), isDefault);
        {
            std::lock_guard guard(list_lock_);
            devices_.swap(pending_);
        }
        pending_.clear();
        refreshing_ = false;
        listed_ = true;
        connection_.Signal();
        if (dirty_) Refresh();
    }

    // Made first, so that the connection outlives the backend.
    pulse::Connection& connection_ = pulse::Connection::Instance();
    std::once_flag started_;
    bool listed_ = false;
    bool refreshing_ = false;
    bool dirty_ = false;
    std::vector<Source> pending_;
    std::string pending_default_;
    pa_operation* serverInfo_ = nullptr;  // the readings under way, or done and not yet let go
    pa_operation* sourceList_ = nullptr;
    const DWORD format_bits_ = FormatBits();

    // What the device calls read, from any thread.
    std::mutex list_lock_;
    std::vector<Source> devices_;
};

PulseBackendImpl& PulseBackendImpl::Instance() {
    static PulseBackendImpl backend;
    return backend;
}

MMRESULT PulseStream::Connect(pa_context* context, const std::string& source,
                              std::uint32_t sourceRate, const WAVEFORMATEX& format) {
    pa_sample_spec spec = SpecOf(format.nSamplesPerSec, format.nChannels, format.wBitsPerSample);
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(context, "Zembrel capture", &spec, &map);
    if (stream_ == nullptr) return FromPulseError(pa_context_errno(context));
    pa_stream_set_state_callback(stream_, OnState, this);
    pa_stream_set_read_callback(stream_, OnRead, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &spec));
    // A stream stays on its source: when the source goes away, the server ends the stream and
    // the handle reports its device gone, as a removed device's does, rather than moving to
    // another source behind the caller's back.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
                                                PA_STREAM_DONT_MOVE);
    // A rate other than the source's is converted by the server, never taken by the source: an
    // idle source (or the sink of a monitor) that changes its rate for a new stream stops for the
    // change, and a null sink's monitor then sends nothing for two seconds. A stream with a rate
    // that may vary is never given the source's; at the source's own rate it gets the samples
    // unconverted.
    if (sourceRate != 0 && sourceRate != format.nSamplesPerSec) {
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_VARIABLE_RATE);
    }
    if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) {
        return FromPulseError(pa_context_errno(context));
    }
    auto settled = [this] {
        pa_stream_state_t st = pa_stream_get_state(stream_);
        return st == PA_STREAM_READY || st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
    };
    connection_.Wait(settled, pulse::kStreamTimeout);
    switch (pa_stream_get_state(stream_)) {
        case PA_STREAM_READY:
            return MMSYSERR_NOERROR;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            return FromPulseError(pa_context_errno(context));
        default:
            return MMSYSERR_ERROR;  // the server did not answer in time
    }
}

PulseStream::~PulseStream() {
    if (stream_ == nullptr) return;
    connection_.Lock();
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (pa_stream_get_state(stream_) == PA_STREAM_READY ||
        pa_stream_get_state(stream_) == PA_STREAM_CREATING) {
        pa_stream_disconnect(stream_);
    }
    pa_stream_unref(stream_);
    connection_.Unlock();
}

void PulseStream::Start() {
    if (running_) return;
    running_ = true;
    connection_.Lock();
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
        if (pa_operation* o = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(o);
    }
    connection_.Unlock();
}

void PulseStream::Stop() {
    if (!running_) return;
    running_ = false;
    connection_.Lock();
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
        if (pa_operation* o = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(o);
        if (pa_operation* o = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(o);
    }
    connection_.Unlock();
}

// A stream that fails or ends without being asked to (its source removed, the stream killed by
// the server, the server lost with the context) delivers nothing more: the handle says so.
void PulseStream::OnState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) me->queue_.MarkLost();
    me->connection_.Signal();
}

// The library's thread: copy what arrived into the queued buffers. A hole (audio the server
// lost) becomes silence, so that the buffers keep the stream's timing.
void PulseStream::OnRead(pa_stream* s, std::size_t, void* self) {
    auto* me = static_cast<PulseStream*>(self);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means nothing was there to take, and then pa_stream_drop must not be called.
        // A null pointer with a size is a hole and goes on below.
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
        if (data != nullptr) {
            me->queue_.Write(static_cast<const std::uint8_t*>(data), bytes);
        } else {
            for (std::size_t left = bytes; left > 0;) {
                // A hole of 10000 bytes is written as 4096, 4096 and 1808.
                std::size_t n = std::min(left, me->silence_.size());
                me->queue_.Write(me->silence_.data(), n);
                left -= n;
            }
        }
        // Needed after a hole as well: without it the next peek would return the same fragment and
        // the loop would not end.
        pa_stream_drop(s);
    }
}

}  // namespace

Backend& PulseBackend() {
    return PulseBackendImpl::Instance();
}

}  // namespace winmm
