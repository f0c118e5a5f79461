#include "platform/winmm/mmsystem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/winmm/backend.h"

// An open wave-input handle: its queue and the backend's stream feeding it. The stream goes
// first on close, so nothing writes into the queue afterwards.
struct HWAVEIN__ {
    // Declared before the stream so that it is destroyed after it: members go in reverse order,
    // and the stream may write into the queue until it is gone.
    winmm::InputQueue queue;
    std::unique_ptr<winmm::Stream> stream;
};

namespace winmm {

namespace {

// Null stands for the sound server, so that backend is not created until a call needs it.
std::atomic<Backend*> selected{nullptr};

std::mutex handlesLock;
std::unordered_set<HWAVEIN__*>& Handles() {
    static std::unordered_set<HWAVEIN__*> handles;
    return handles;
}

bool Valid(HWAVEIN h) {
    std::lock_guard guard(handlesLock);
    return h != nullptr && Handles().count(h) != 0;
}

Backend& Current() {
    Backend* b = selected.load();
    return b != nullptr ? *b : PulseBackend();
}

// The derived fields must agree with the basic ones: 44100 Hz, stereo, 16 bits needs a block of 2
// * 2 = 4 bytes and 176400 bytes per second. The rate limit also keeps that product well within 32
// bits.
bool ValidPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels < 1 || f.nChannels > 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 384000) return false;
    if (f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8)) return false;
    return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

struct ErrorText {
    MMRESULT code;
    const char* text;
};

// Searched from the start by waveInGetErrorTextA; a result code without an entry here is reported
// as unknown.
constexpr ErrorText kErrorTexts[] = {
    {MMSYSERR_NOERROR, "The operation completed successfully."},
    {MMSYSERR_ERROR, "The sound device reported an unspecified error."},
    {MMSYSERR_BADDEVICEID, "There is no sound input device with that number."},
    {MMSYSERR_NOTENABLED, "The sound driver could not be loaded or is not enabled."},
    {MMSYSERR_ALLOCATED,
     "The sound input device is in use by another program. Close it and try "
     "again."},
    {MMSYSERR_INVALHANDLE, "The sound device handle is not valid."},
    {MMSYSERR_NODRIVER, "No sound driver is available: the sound server cannot be reached."},
    {MMSYSERR_NOMEM, "There is not enough memory for the sound device."},
    {MMSYSERR_NOTSUPPORTED, "The sound device does not support this operation."},
    {MMSYSERR_BADERRNUM, "The error code is not known."},
    {MMSYSERR_INVALFLAG, "An invalid flag was passed to the sound device."},
    {MMSYSERR_INVALPARAM, "An invalid parameter was passed to the sound device."},
    {WAVERR_BADFORMAT, "The sound input device cannot record in this format."},
    {WAVERR_STILLPLAYING, "The buffers are still queued on the sound device."},
    {WAVERR_UNPREPARED, "The sound buffer has not been prepared."},
    {WAVERR_SYNC, "The sound device can only be opened synchronously."},
};

}  // namespace

void SelectBackend(Backend* backend) {
    // Affects later calls that ask for a backend; handles already open keep the stream they were
    // opened with. Null returns to the sound server.
    selected.store(backend);
}

DWORD StandardFormatBit(DWORD rate, WORD channels, WORD bits) {
    int r;
    switch (rate) {
        case 11025:
            r = 0;
            break;
        case 22050:
            r = 1;
            break;
        case 44100:
            r = 2;
            break;
        case 48000:
            r = 3;
            break;
        case 96000:
            r = 4;
            break;
        default:
            return 0;
    }
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return 0;
    // Within a rate: 1M08, 1S08, 1M16, 1S16.
    int k = (channels == 2 ? 1 : 0) + (bits == 16 ? 2 : 0);
    // Each rate takes four bits. 44100 Hz, stereo, 16 bits has r = 2 and k = 1 + 2 = 3, so bit 11
    // is set: 0x800, WAVE_FORMAT_4S16.
    return DWORD{1} << (4 * r + k);
}

void InputQueue::ReserveStore(std::size_t bytes, std::size_t align) {
    std::lock_guard guard(lock_);
    align_ = std::max<std::size_t>(1, align);
    store_.assign(bytes - bytes % align_, 0);
    keptStart_ = kept_ = 0;
}

void InputQueue::Add(WAVEHDR* header) {
    header->lpNext = nullptr;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->dwBytesRecorded = 0;
    std::lock_guard guard(lock_);
    if (tail_ == nullptr) {
        head_ = tail_ = header;
    } else {
        tail_->lpNext = header;
        tail_ = header;
    }
    Unstore();
}

void InputQueue::Start() {
    std::lock_guard guard(lock_);
    running_.store(true, std::memory_order_relaxed);
}

void InputQueue::Reset() {
    std::lock_guard guard(lock_);
    running_.store(false, std::memory_order_relaxed);
    for (WAVEHDR* h = head_; h != nullptr;) {
        WAVEHDR* next = h->lpNext;
        Complete(h, h == head_ ? static_cast<DWORD>(filled_) : 0);
        h = next;
    }
    head_ = tail_ = nullptr;
    filled_ = 0;
    keptStart_ = kept_ = 0;
    position_.store(0, std::memory_order_relaxed);
}

bool InputQueue::Empty() const {
    std::lock_guard guard(lock_);
    return head_ == nullptr;
}

void InputQueue::Write(const std::uint8_t* data, std::size_t bytes) {
    std::lock_guard guard(lock_);
    if (!running_.load(std::memory_order_relaxed)) return;
    position_.store(position_.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    Unstore();
    while (bytes > 0 && head_ != nullptr) {
        std::size_t n = std::min<std::size_t>(head_->dwBufferLength - filled_, bytes);
        Fill(data, n);
        data += n;
        bytes -= n;
    }
    if (bytes > 0) Store(data, bytes);
}

void InputQueue::Fill(const std::uint8_t* data, std::size_t bytes) {
    WAVEHDR* h = head_;
    std::memcpy(h->lpData + filled_, data, bytes);
    filled_ += bytes;
    if (filled_ == h->dwBufferLength) {
        head_ = h->lpNext;
        if (head_ == nullptr) tail_ = nullptr;
        filled_ = 0;
        Complete(h, h->dwBufferLength);
    }
}

void InputQueue::Unstore() {
    while (kept_ > 0 && head_ != nullptr) {
        // The kept bytes up to the ring's end or the buffer's room, whichever comes first.
        std::size_t n =
            std::min({head_->dwBufferLength - filled_, kept_, store_.size() - keptStart_});
        Fill(store_.data() + keptStart_, n);
        keptStart_ = (keptStart_ + n) % store_.size();
        kept_ -= n;
    }
    if (kept_ == 0) keptStart_ = 0;
}

void InputQueue::Store(const std::uint8_t* data, std::size_t bytes) {
    const std::size_t room = store_.size();
    if (room == 0) return;
    if (bytes >= room) {
        // Only the newest storeful survives.
        std::size_t skip = bytes - room;
        skip += (align_ - skip % align_) % align_;
        data += skip;
        bytes -= skip;
        keptStart_ = kept_ = 0;
    }
    if (kept_ + bytes > room) {
        std::size_t drop = kept_ + bytes - room;
        drop = std::min(kept_, drop + (align_ - drop % align_) % align_);
        keptStart_ = (keptStart_ + drop) % room;
        kept_ -= drop;
    }
    std::size_t at = (keptStart_ + kept_) % room;
    const std::size_t first = std::min(bytes, room - at);
    std::memcpy(store_.data() + at, data, first);
    std::memcpy(store_.data(), data + first, bytes - first);
    kept_ += bytes;
}

// The header's other fields are written before the recorded bytes, whose release store
// publishes them together with the audio.
void InputQueue::Complete(WAVEHDR* header, DWORD recorded) {
    header->lpNext = nullptr;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    header->dwBytesRecorded.store(recorded);
}

}  // namespace winmm

using winmm::Valid;

UINT waveInGetNumDevs() {
    return winmm::Current().NumDevs();
}

MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, WAVEINCAPSA* pwic, UINT cbwic) {
    if (pwic == nullptr || cbwic == 0) return MMSYSERR_INVALPARAM;
    // The mapper stands for device 0.
    if (uDeviceID == WAVE_MAPPER || uDeviceID == static_cast<UINT_PTR>(-1)) uDeviceID = 0;
    // A larger number would lose its upper bits in the cast below and could name an existing
    // device.
    if (uDeviceID > WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    auto device = static_cast<UINT>(uDeviceID);
    WAVEINCAPSA caps{};
    if (!winmm::Current().Caps(device, caps)) return MMSYSERR_BADDEVICEID;
    // Copies no more than the caller's record holds, so a shorter one receives just the leading
    // fields.
    std::memcpy(pwic, &caps, std::min<std::size_t>(cbwic, sizeof caps));
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen) {
    (void)dwInstance;
    bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
    if (pwfx == nullptr || (phwi == nullptr && !query)) return MMSYSERR_INVALPARAM;
    // Only polling is offered: no callback of any kind.
    if ((fdwOpen & ~WAVE_FORMAT_QUERY) != CALLBACK_NULL || dwCallback != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if (!winmm::ValidPcm(*pwfx)) return WAVERR_BADFORMAT;
    if (uDeviceID == WAVE_MAPPER) uDeviceID = 0;

    auto handle = std::make_unique<HWAVEIN__>();
    if (!query) {
        handle->queue.ReserveStore(std::size_t{winmm::kInputStoreSeconds} * pwfx->nAvgBytesPerSec,
                                   pwfx->nBlockAlign);
    }
    MMRESULT r = winmm::Current().Open(uDeviceID, *pwfx, handle->queue, query, handle->stream);
    if (r != MMSYSERR_NOERROR || query) return r;
    std::lock_guard guard(winmm::handlesLock);
    *phwi = handle.release();
    winmm::Handles().insert(*phwi);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || pwh->lpData == nullptr || cbwh < kWaveHdrSize) {
        return MMSYSERR_INVALPARAM;
    }
    // Preparing again (a recording that starts after a reset does) changes nothing.
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || pwh->lpData == nullptr || pwh->dwBufferLength == 0 ||
        cbwh < kWaveHdrSize) {
        return MMSYSERR_INVALPARAM;
    }
    if ((pwh->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
    if ((pwh->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
    hwi->queue.Add(pwh);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN hwi) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    // The queue accepts bytes before the stream runs, so the first delivery is not dropped.
    hwi->queue.Start();
    hwi->stream->Start();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN hwi) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    // The queue stops first: anything the stream still delivers before it stops is dropped, and
    // every buffer is back with the caller on return.
    hwi->queue.Reset();
    hwi->stream->Stop();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN hwi, MMTIME* pmmt, UINT cbmmt) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    if (pmmt == nullptr || cbmmt < kMmTimeSize) return MMSYSERR_INVALPARAM;
    if (hwi->queue.Lost()) return MMSYSERR_NODRIVER;
    pmmt->wType = TIME_BYTES;
    pmmt->u.cb = static_cast<DWORD>(hwi->queue.Position());
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
    if (!Valid(hwi)) return MMSYSERR_INVALHANDLE;
    if (pwh == nullptr || cbwh < kWaveHdrSize) return MMSYSERR_INVALPARAM;
    if ((pwh->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN hwi) {
    {
        std::lock_guard guard(winmm::handlesLock);
        if (hwi == nullptr || winmm::Handles().count(hwi) == 0) return MMSYSERR_INVALHANDLE;
        if (!hwi->queue.Empty()) return WAVERR_STILLPLAYING;
        winmm::Handles().erase(hwi);
    }
    hwi->stream.reset();
    delete hwi;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorTextA(MMRESULT mmrError, char* pszText, UINT cchText) {
    if (pszText == nullptr || cchText == 0) return MMSYSERR_INVALPARAM;
    for (const auto& e : winmm::kErrorTexts) {
        if (e.code == mmrError) {
            // Leaves room for the terminator: with cchText 10, at most 9 characters are copied,
            // and a longer text is cut short without an error.
            std::size_t n = std::min<std::size_t>(std::strlen(e.text), cchText - 1);
            std::memcpy(pszText, e.text, n);
            pszText[n] = '\0';
            return MMSYSERR_NOERROR;
        }
    }
    pszText[0] = '\0';
    return MMSYSERR_BADERRNUM;
}
