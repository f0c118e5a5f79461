#include "platform/bass/channel.h"

#include <algorithm>
#include <cstring>

namespace bass {

namespace {

constexpr std::size_t kMaxAhead = 4u << 20;  // bytes decoded ahead at most, for any format
constexpr std::size_t kMaxKeep = 12u << 20;  // bytes kept behind at most

std::size_t WholeFrames(std::size_t bytes, std::size_t align) {
    return bytes - bytes % align;
}

}  // namespace

Channel::Channel(std::unique_ptr<Decoder> decoder)
    : format_(decoder->format()),
      type_(decoder->Type()),
      length_(decoder->Frames() * decoder->format().Align()),
      align_(decoder->format().Align()),
      decoder_(std::move(decoder)) {}

Channel::~Channel() {
    DropOutput();
}

bool Channel::Play(Backend& backend, std::uint32_t label, bool restart, std::uint32_t volume) {
    State state = Poll();
    if (!restart && state == State::kPlaying) return true;
    if (!restart && state == State::kPaused && output_ != nullptr) {
        output_->Start();
        state_ = State::kPlaying;
        return true;
    }
    std::uint64_t from = restart ? 0 : Position();
    if (from >= length_) from = 0;  // a stream that has ended plays again from its start
    DropOutput();
    {
        std::lock_guard guard(decoder_lock_);
        ResetLocked(from);
    }
    return StartOutput(backend, label, volume);
}

bool Channel::Pause() {
    if (Poll() != State::kPlaying) return false;
    output_->Pause();
    state_ = State::kPaused;
    return true;
}

void Channel::Stop() {
    if (state_ == State::kStopped) return;
    std::uint64_t at = Position();
    DropOutput();
    std::lock_guard guard(decoder_lock_);
    ResetLocked(at);
}

void Channel::Release() {
    DropOutput();
}

Channel::State Channel::Poll() {
    if (state_ == State::kPlaying && output_ != nullptr && output_->Done()) {
        // Heard to the end (or the device went away): stopped where the sound stopped.
        std::uint64_t at =
            Finished() ? std::min(length_, segment_start_ + read_.load()) : Position();
        DropOutput();
        std::lock_guard guard(decoder_lock_);
        ResetLocked(at);
    }
    return state_;
}

std::uint64_t Channel::Position() {
    if (output_ == nullptr) return segment_start_;
    return std::min(length_, segment_start_ + HeardInRing());
}

bool Channel::SetPosition(Backend& backend, std::uint32_t label, std::uint64_t bytes,
                          std::uint32_t volume) {
    if (bytes > length_) return false;
    bytes -= bytes % align_;
    const State state = Poll();
    DropOutput();
    {
        std::lock_guard guard(decoder_lock_);
        ResetLocked(bytes);
    }
    state_ = state;  // a paused stream stays paused and goes on from here when resumed
    if (state == State::kPlaying) StartOutput(backend, label, volume);
    return true;
}

bool Channel::GetData(std::uint8_t* out, std::size_t& bytes) {
    if (Poll() == State::kStopped || output_ == nullptr || ring_.empty()) return false;
    const std::size_t n = WholeFrames(bytes, align_);
    const std::uint8_t silence = format_.bits == 8 ? 0x80 : 0x00;
    const std::uint64_t heard = HeardInRing();
    const std::size_t cap = ring_.size();
    // The decoder does not write into the ring while the bytes behind the output are copied.
    std::lock_guard guard(decoder_lock_);
    // Bytes more than keep_ behind the output are the decoder's to overwrite once it has the lock.
    auto oldestKept = [this] {
        std::uint64_t r = read_.load(std::memory_order_acquire);
        return r > keep_ ? r - keep_ : 0;
    };
    // out[i] is the byte at ring position heard - n + i; what lies before the ring's start or
    // has gone from it is silence.
    auto index = [&](std::uint64_t position) {
        return n - static_cast<std::size_t>(heard - position);
    };
    const std::uint64_t first = heard >= n ? heard - n : 0;
    const std::uint64_t from = std::min(heard, std::max(first, oldestKept()));
    std::memset(out, silence, index(from));
    for (std::uint64_t p = from; p < heard;) {
        std::size_t at = static_cast<std::size_t>(p % cap);
        std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(heard - p, cap - at));
        std::memcpy(out + index(p), ring_.data() + at, len);
        p += len;
    }
    bytes = n;
    return true;
}

void Channel::SetVolume(std::uint32_t volume) {
    if (output_ != nullptr) output_->SetVolume(volume);
}

void Channel::Feed() {
    if (!feeding_.load(std::memory_order_acquire)) return;
    std::unique_lock guard(decoder_lock_, std::try_to_lock);
    if (guard.owns_lock() && feeding_.load(std::memory_order_acquire)) FillLocked();
}

std::size_t Channel::Pull(std::uint8_t* out, std::size_t max) {
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    const std::size_t n =
        WholeFrames(static_cast<std::size_t>(std::min<std::uint64_t>(max, w - r)), align_);
    const std::size_t cap = ring_.size();
    for (std::size_t done = 0; done < n;) {
        std::size_t at = static_cast<std::size_t>((r + done) % cap);
        std::size_t len = std::min(n - done, cap - at);
        std::memcpy(out + done, ring_.data() + at, len);
        done += len;
    }
    read_.store(r + n, std::memory_order_release);
    return n;
}

bool Channel::Finished() const {
    return ended_.load(std::memory_order_acquire) &&
           read_.load(std::memory_order_relaxed) == written_.load(std::memory_order_acquire);
}

void Channel::ResetLocked(std::uint64_t bytes) {
    if (ring_.empty()) {
        // Half a second ahead, a second and a half behind (what GetData can give back).
        const std::size_t perSecond = static_cast<std::size_t>(format_.rate) * align_;
        ahead_ = WholeFrames(std::min(perSecond / 2, kMaxAhead), align_);
        keep_ = WholeFrames(std::min(perSecond * 3 / 2, kMaxKeep), align_);
        ring_.assign(ahead_ + keep_, 0);
    }
    written_.store(0);
    read_.store(0);
    segment_start_ = bytes;
    ended_.store(!decoder_->Seek(bytes / align_));
}

void Channel::FillLocked() {
    const std::size_t cap = ring_.size();
    // At most a twentieth of a second per read, so that the lock is given up often.
    const std::size_t chunk = std::max<std::size_t>(
        align_, WholeFrames(static_cast<std::size_t>(format_.rate) * align_ / 20, align_));
    while (!ended_.load(std::memory_order_relaxed)) {
        const std::uint64_t w = written_.load(std::memory_order_relaxed);
        const std::uint64_t r = read_.load(std::memory_order_acquire);
        const std::size_t buffered = static_cast<std::size_t>(w - r);
        if (buffered >= ahead_) break;
        const std::size_t at = static_cast<std::size_t>(w % cap);
        const std::size_t n = WholeFrames(std::min({ahead_ - buffered, cap - at, chunk}), align_);
        if (n == 0) break;
        const std::size_t frames = decoder_->Read(ring_.data() + at, n / align_);
        if (frames == 0) {
            ended_.store(true, std::memory_order_release);
            break;
        }
        written_.store(w + frames * align_, std::memory_order_release);
    }
}

bool Channel::StartOutput(Backend& backend, std::uint32_t label, std::uint32_t volume) {
    {
        std::lock_guard guard(decoder_lock_);
        FillLocked();
    }
    output_ = backend.Open(label, format_, *this, volume);
    if (output_ == nullptr) {
        state_ = State::kStopped;
        return false;
    }
    feeding_.store(true, std::memory_order_release);
    output_->Start();
    state_ = State::kPlaying;
    return true;
}

void Channel::DropOutput() {
    feeding_.store(false, std::memory_order_release);
    output_.reset();
    state_ = State::kStopped;
}

std::uint64_t Channel::HeardInRing() {
    if (output_ == nullptr) return 0;
    return std::min(output_->Heard(), read_.load(std::memory_order_acquire));
}

}  // namespace bass
