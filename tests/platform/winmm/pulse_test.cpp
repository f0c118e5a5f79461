// The wave-input calls over the private sound server: a known signal played into its null sink
// comes back through the sink's monitor, the default source, in the requested format.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/winmm/mmsystem.h"
#include "tests/support/environment.h"
#include "tests/support/signals.h"
#include "tests/support/wave_format.h"
#include "tests/support/winmm.h"

namespace {

using testwinmm::Pcm;

using namespace std::chrono_literals;

constexpr int kBuffers = 40;
constexpr int kPlayRate = 44100;
constexpr double kSignalSeconds = 3.0;

// Pseudo-random stereo samples: every stretch of a few frames occurs once, so the place where
// the capture matches is unambiguous. Frame 0 has no zero sample.
std::vector<std::int16_t> Noise(std::size_t frames) {
    return testsignals::Noise(frames, 0x12345678);
}

// Half-scale linear chirps between 300 Hz and 5 kHz with 10 ms fades: up on the left, down on
// the right, or up on both. A chirp's phase never repeats, so the match is unambiguous after any
// rate conversion, and a lost or repeated stretch shows as a mismatch everywhere behind it.
double Chirp(double t, int channel, bool same_on_both) {
    if (t < 0 || t >= kSignalSeconds) return 0;
    double f0 = 300, f1 = 5000;
    if (channel == 1 && !same_on_both) std::swap(f0, f1);
    double phase = 2 * std::numbers::pi * (f0 * t + (f1 - f0) * t * t / (2 * kSignalSeconds));
    double fade = std::min({1.0, t / 0.01, (kSignalSeconds - t) / 0.01});
    return 0.5 * fade * std::sin(phase);
}

std::vector<std::int16_t> ChirpSamples(bool same_on_both) {
    auto frames = static_cast<std::size_t>(kSignalSeconds * kPlayRate);
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            double v = Chirp(static_cast<double>(f) / kPlayRate, c, same_on_both);
            s[f * 2 + c] = static_cast<std::int16_t>(std::nearbyint(v * 32767));
        }
    }
    return s;
}

// What came back on one handle: the buffers' bytes in the order the device returned them.
struct Captured {
    std::vector<std::uint8_t> bytes;
    int buffers = 0;
    std::string fault;
};

// One handle on a device (0 unless said) with 40 buffers of 100 ms, queued with sequence numbers
// and taken back in sequence order as the capture ring does.
class Ring {
  public:
    explicit Ring(const WAVEFORMATEX& format, UINT device = 0) : format_(format) {
        const DWORD bytes = format.nAvgBytesPerSec / 10;
        memory_.assign(kBuffers, std::vector<char>(bytes));
        headers_.assign(kBuffers, WAVEHDR{});
        MMRESULT r = waveInOpen(&h_, device, &format_, 0, 0, 0);
        if (r != MMSYSERR_NOERROR) {
            out.fault = "open failed with " + std::to_string(r);
            h_ = nullptr;
            return;
        }
        for (int i = 0; i < kBuffers; ++i) {
            headers_[i].lpData = memory_[i].data();
            headers_[i].dwBufferLength = bytes;
            headers_[i].dwUser = ++sequence_;
            waveInPrepareHeader(h_, &headers_[i], kWaveHdrSize);
            waveInAddBuffer(h_, &headers_[i], kWaveHdrSize);
        }
        waveInStart(h_);
    }
    ~Ring() { Close(); }

    // Takes back every full buffer in sequence order and queues it again.
    void Poll() {
        if (h_ == nullptr) return;
        for (bool took = true; took && out.fault.empty();) {
            took = false;
            for (auto& w : headers_) {
                if (w.dwBytesRecorded.load() != w.dwBufferLength) continue;
                if (w.dwUser != next_) {
                    // Full, but the buffer queued before it is not: out of queue order.
                    bool earlier_full = false;
                    for (auto& e : headers_) {
                        earlier_full |= e.dwUser == next_ && e.dwBytesRecorded == e.dwBufferLength;
                    }
                    if (!earlier_full) {
                        out.fault = "buffer " + std::to_string(w.dwUser) + " came back before " +
                                    std::to_string(next_);
                    }
                    continue;
                }
                out.bytes.insert(out.bytes.end(), w.lpData, w.lpData + w.dwBufferLength);
                ++out.buffers;
                ++next_;
                w.dwBytesRecorded = 0;
                w.dwUser = ++sequence_;
                waveInAddBuffer(h_, &w, kWaveHdrSize);
                waveInStart(h_);
                took = true;
            }
        }
    }
    DWORD_PTR Next() const { return next_; }
    HWAVEIN Handle() const { return h_; }
    const WAVEFORMATEX& Format() const { return format_; }
    // Reset, unprepare, close: true when every call succeeded and no buffer stayed queued.
    bool Close() {
        if (h_ == nullptr) return false;
        bool ok = waveInReset(h_) == MMSYSERR_NOERROR;
        for (auto& w : headers_) {
            ok &= (w.dwFlags & WHDR_INQUEUE) == 0;
            ok &= waveInUnprepareHeader(h_, &w, kWaveHdrSize) == MMSYSERR_NOERROR;
        }
        ok &= waveInClose(h_) == MMSYSERR_NOERROR;
        h_ = nullptr;
        return ok;
    }

    Captured out;

  private:
    WAVEFORMATEX format_;
    HWAVEIN h_ = nullptr;
    std::vector<std::vector<char>> memory_;
    std::vector<WAVEHDR> headers_;
    DWORD_PTR sequence_ = 0;
    DWORD_PTR next_ = 1;
};

// Opens one handle on device 0 per format, all at once, starts the player, and keeps taking the
// full buffers back until the player is done and a little more has come. The signal is played
// between stretches of silence: the sink's monitor loses the first milliseconds after the sink
// starts running.
std::vector<Captured> Capture(const std::vector<WAVEFORMATEX>& formats,
                              const std::vector<std::int16_t>& signal) {
    std::vector<std::unique_ptr<Ring>> rings;
    for (const auto& f : formats) rings.push_back(std::make_unique<Ring>(f));

    std::vector<std::int16_t> played(kPlayRate / 2 * 2, 0);
    played.insert(played.end(), signal.begin(), signal.end());
    played.resize(played.size() + kPlayRate / 2 * 2, 0);
    testwinmm::Player player(played, kPlayRate, 2);
    if (!player.Started()) rings[0]->out.fault = "pacat did not start";

    auto faulty = [&] {
        for (auto& r : rings) {
            if (!r->out.fault.empty()) return true;
        }
        return false;
    };
    auto give_up = std::chrono::steady_clock::now() + 20s;
    auto done_at = std::chrono::steady_clock::time_point::max();
    std::vector<std::size_t> stop_at(rings.size(), SIZE_MAX);
    while (!faulty()) {
        // After the player, the idle sink's monitor may send nothing more.
        auto now = std::chrono::steady_clock::now();
        if (now > done_at) break;
        if (now > give_up) {
            for (auto& r : rings) {
                r->out.fault = "buffer " + std::to_string(r->Next()) + " never came back full";
            }
            break;
        }
        std::this_thread::sleep_for(10ms);
        bool all_done = true;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            rings[i]->Poll();
            all_done &= rings[i]->out.bytes.size() >= stop_at[i];
        }
        if (all_done) break;
        if (done_at == std::chrono::steady_clock::time_point::max() && !player.Playing()) {
            for (std::size_t i = 0; i < rings.size(); ++i) {
                stop_at[i] = rings[i]->out.bytes.size() + rings[i]->Format().nAvgBytesPerSec / 4;
            }
            done_at = std::chrono::steady_clock::now() + 1s;
        }
    }
    if (!player.Finish(5s) && rings[0]->out.fault.empty()) rings[0]->out.fault = "pacat failed";
    std::vector<Captured> out;
    for (auto& r : rings) {
        r->Close();
        out.push_back(std::move(r->out));
    }
    return out;
}

class SoundServerCapture : public ::testing::Test {
  protected:
    void SetUp() override { REQUIRE_SOUND_SERVER(); }
};

TEST_F(SoundServerCapture, DeviceZeroIsTheSinkMonitorWithEveryStandardFormat) {
    ASSERT_GE(waveInGetNumDevs(), 1u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, kWaveInCapsSize), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Monitor of Zembrel-Test-Sink");
    EXPECT_EQ(caps.dwFormats, 0xFFFFFu);
    EXPECT_EQ(waveInGetDevCapsA(waveInGetNumDevs(), &caps, kWaveInCapsSize), MMSYSERR_BADDEVICEID);
}

// A source added, made the default and removed on the server shows in the device list soon,
// from the server's change events.
TEST_F(SoundServerCapture, TheDeviceListFollowsTheServer) {
    const UINT before = waveInGetNumDevs();
    auto wait_for = [](const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
            if (done()) return true;
        }
        return false;
    };
    auto name_of = [](UINT device) {
        WAVEINCAPSA caps{};
        return waveInGetDevCapsA(device, &caps, kWaveInCapsSize) == MMSYSERR_NOERROR
                   ? std::string(caps.szPname)
                   : std::string("-");
    };
    int status = -1;
    std::string module = testwinmm::Run(
        {"pactl", "load-module", "module-null-sink", "sink_name=zembrel_extra",
         "sink_properties=device.description=A-Second-Sink-With-A-Long-Descriptive-Name"},
        &status);
    ASSERT_EQ(status, 0);
    module.erase(module.find_last_not_of("\n ") + 1);

    EXPECT_TRUE(wait_for([&] { return waveInGetNumDevs() == before + 1; }));
    EXPECT_EQ(name_of(0), "Monitor of Zembrel-Test-Sink");
    EXPECT_EQ(name_of(before),
              std::string("Monitor of A-Second-Sink-With-A-Long-Descriptive-Name").substr(0, 31));

    testwinmm::Run({"pactl", "set-default-source", "zembrel_extra.monitor"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(wait_for([&] { return name_of(0).rfind("Monitor of A-Second", 0) == 0; }))
        << "device 0 follows the default source";
    EXPECT_EQ(name_of(1), "Monitor of Zembrel-Test-Sink");

    testwinmm::Run({"pactl", "set-default-source", "zembrel_sink.monitor"}, &status);
    testwinmm::Run({"pactl", "unload-module", module}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(wait_for([&] { return waveInGetNumDevs() == before; }));
    EXPECT_TRUE(wait_for([&] { return name_of(0) == "Monitor of Zembrel-Test-Sink"; }));
}

TEST_F(SoundServerCapture, OpenGivesTheRealErrorCodes) {
    HWAVEIN h = nullptr;
    WAVEFORMATEX f = Pcm(44100, 2, 16);
    EXPECT_EQ(waveInOpen(&h, waveInGetNumDevs(), &f, 0, 0, 0), MMSYSERR_BADDEVICEID);
    WAVEFORMATEX wide = Pcm(44100, 2, 24);
    EXPECT_EQ(waveInOpen(&h, 0, &wide, 0, 0, 0), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
}

// A null sink loaded beside the test sink; its monitor is a device of its own. Unloaded at the
// end unless the test did it.
class ExtraSink {
  public:
    ExtraSink(const std::string& name, const std::string& description)
        : name_(name), before_(waveInGetNumDevs()) {
        int status = -1;
        module_ = testwinmm::Run({"pactl", "load-module", "module-null-sink", "sink_name=" + name,
                                  "sink_properties=device.description=" + description},
                                 &status);
        if (status != 0) return;
        module_.erase(module_.find_last_not_of("\n ") + 1);
        for (auto end = std::chrono::steady_clock::now() + 5s;
             waveInGetNumDevs() <= before_ && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
        }
        for (UINT d = 0; d < waveInGetNumDevs(); ++d) {
            WAVEINCAPSA caps{};
            waveInGetDevCapsA(d, &caps, kWaveInCapsSize);
            if (std::string(caps.szPname) == "Monitor of " + description) device = d;
        }
    }
    ~ExtraSink() { Unload(); }
    bool Loaded() const { return device != UINT(-1); }
    const std::string& Name() const { return name_; }
    // Unloads the module and waits until the device list has followed.
    bool Unload() {
        if (module_.empty()) return false;
        int status = -1;
        testwinmm::Run({"pactl", "unload-module", module_}, &status);
        module_.clear();
        for (auto end = std::chrono::steady_clock::now() + 5s;
             waveInGetNumDevs() != before_ && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
        }
        return status == 0;
    }
    UINT device = UINT(-1);

  private:
    std::string name_;
    std::string module_;
    UINT before_;
};

// What the handle says of its device: its position in bytes, or the error.
MMRESULT PositionOf(HWAVEIN h, DWORD& bytes) {
    MMTIME t{};
    t.wType = TIME_BYTES;
    MMRESULT r = waveInGetPosition(h, &t, kMmTimeSize);
    bytes = t.u.cb;
    return r;
}

// Keeps taking the ring's buffers back until it has at least this many; false after 5 s.
bool PollUntil(Ring& ring, int buffers) {
    for (auto end = std::chrono::steady_clock::now() + 5s;
         ring.out.buffers < buffers && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(10ms);
        ring.Poll();
    }
    return ring.out.buffers >= buffers;
}

// A source that goes away while a handle records from it: its buffers stop filling, the handle
// says its device has gone, and reset and close still return every buffer.
TEST_F(SoundServerCapture, ARemovedSourceStopsFillingSaysItHasGoneAndStillResetsAndCloses) {
    const UINT before = waveInGetNumDevs();
    ExtraSink sink("zembrel_gone", "Gone-Sink");
    ASSERT_TRUE(sink.Loaded());

    Ring ring(Pcm(44100, 2, 16), sink.device);
    ASSERT_EQ(ring.out.fault, "");
    Ring monitor(Pcm(44100, 2, 16), 0);  // on the source that stays
    testwinmm::Player player(Noise(10 * kPlayRate), kPlayRate, 2, sink.Name());
    ASSERT_TRUE(PollUntil(ring, 3)) << "the source delivered nothing";
    DWORD bytes = 0;
    EXPECT_EQ(PositionOf(ring.Handle(), bytes), MMSYSERR_NOERROR);
    EXPECT_GE(bytes, 3u * 17640);

    EXPECT_TRUE(sink.Unload());
    std::this_thread::sleep_for(300ms);
    ring.Poll();
    const int after_removal = ring.out.buffers;
    EXPECT_EQ(PositionOf(ring.Handle(), bytes), MMSYSERR_NODRIVER);
    EXPECT_EQ(PositionOf(monitor.Handle(), bytes), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(500ms);
    ring.Poll();
    EXPECT_EQ(ring.out.buffers, after_removal) << "buffers still filled from a removed source";
    EXPECT_TRUE(ring.Close());
    EXPECT_EQ(ring.out.fault, "");
    EXPECT_EQ(waveInGetNumDevs(), before);
}

// A suspended source delivers nothing; the handle, still there, goes on when it resumes.
TEST_F(SoundServerCapture, ASuspendedSourceStandsStillWithoutHavingGone) {
    ExtraSink sink("zembrel_kept", "Kept-Sink");
    ASSERT_TRUE(sink.Loaded());
    testwinmm::Player player(Noise(20 * kPlayRate), kPlayRate, 2, sink.Name());
    int status = -1;
    Ring suspended(Pcm(44100, 2, 16), sink.device);
    ASSERT_TRUE(PollUntil(suspended, 2)) << "the source delivered nothing";
    // A monitor is suspended with its sink.
    testwinmm::Run({"pactl", "suspend-sink", sink.Name(), "1"}, &status);
    ASSERT_EQ(status, 0);
    std::this_thread::sleep_for(300ms);
    DWORD first = 0, second = 0;
    ASSERT_EQ(PositionOf(suspended.Handle(), first), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(PositionOf(suspended.Handle(), second), MMSYSERR_NOERROR);
    EXPECT_EQ(second, first) << "a suspended source delivered";
    testwinmm::Run({"pactl", "suspend-sink", sink.Name(), "0"}, &status);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(PositionOf(suspended.Handle(), second), MMSYSERR_NOERROR);
    EXPECT_GT(second, first) << "nothing came after the resumption";
}

// The monitor's handle at 44100 Hz is closed and one in another rate opened, as a recording
// does: the new handle receives from its first moments, with the source left at its own rate
// (a source that changed its rate for it stopped meanwhile, and the idle sink's monitor sent
// nothing for 2 s).
TEST_F(SoundServerCapture, AHandleInAnotherRateReceivesAtOnceAfterTheMonitorsHandleCloses) {
    for (DWORD rate : {48000u, 96000u, 16000u}) {
        SCOPED_TRACE(rate);
        {
            Ring monitor(Pcm(44100, 2, 16));
            ASSERT_TRUE(PollUntil(monitor, 5)) << "the monitor received nothing";
        }
        Ring recording(Pcm(rate, 2, 16));
        ASSERT_EQ(recording.out.fault, "");
        for (auto end = std::chrono::steady_clock::now() + 2500ms;
             std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
            recording.Poll();
        }
        DWORD bytes = 0;
        ASSERT_EQ(PositionOf(recording.Handle(), bytes), MMSYSERR_NOERROR);
        EXPECT_GE(bytes, rate * 4 * 3 / 2) << "less than 1.5 s in 2.5 s";
    }
}

// A second handle beside it, in mono, gets the same signal mixed down.
TEST_F(SoundServerCapture, CapturesThePlayedSignalSampleExactAt44100Hz16BitStereo) {
    const auto signal = Noise(static_cast<std::size_t>(kSignalSeconds * kPlayRate));
    auto both = Capture({Pcm(44100, 2, 16), Pcm(44100, 1, 16)}, signal);
    const Captured& c = both[0];
    ASSERT_EQ(c.fault, "");
    ASSERT_EQ(both[1].fault, "");
    const std::size_t frames = c.bytes.size() / 4;
    auto sample = [&](std::size_t frame, int ch) {
        const std::uint8_t* p = &c.bytes[frame * 4 + ch * 2];
        return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    };
    // Silence, then the whole signal, frame for frame, then silence.
    std::size_t first = 0;
    while (first < c.bytes.size() && c.bytes[first] == 0) ++first;
    ASSERT_LT(first, c.bytes.size()) << "nothing came through";
    EXPECT_EQ(first % 4, 0u) << "the signal starts within a frame";
    const std::size_t start = first / 4;
    ASSERT_LE(start + signal.size() / 2, frames) << "the capture ends inside the signal";
    std::size_t mismatches = 0, first_mismatch = 0;
    for (std::size_t f = 0; f < signal.size() / 2; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            if (sample(start + f, ch) != signal[f * 2 + ch] && mismatches++ == 0) {
                first_mismatch = f;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at signal frame " << first_mismatch;
    for (std::size_t f = start + signal.size() / 2; f < frames; ++f) {
        ASSERT_EQ(sample(f, 0), 0) << f;
        ASSERT_EQ(sample(f, 1), 0) << f;
    }

    // The mono handle: the mean of both channels, within the rounding of the mix-down.
    const Captured& m = both[1];
    std::size_t mono_first = 0;
    while (mono_first + 1 < m.bytes.size() && m.bytes[mono_first] == 0 &&
           m.bytes[mono_first + 1] == 0) {
        mono_first += 2;
    }
    const std::size_t mono_start = mono_first / 2;
    ASSERT_LE(mono_start + signal.size() / 2, m.bytes.size() / 2);
    int worst = 0;
    for (std::size_t f = 0; f < signal.size() / 2; ++f) {
        const std::uint8_t* q = &m.bytes[(mono_start + f) * 2];
        int got = static_cast<std::int16_t>(q[0] | (q[1] << 8));
        int want = (signal[f * 2] + signal[f * 2 + 1]) / 2;
        worst = std::max(worst, std::abs(got - want));
    }
    EXPECT_LE(worst, 2) << "largest difference from the mean of the channels";
}

struct ConvertedCase {
    const char* name;
    DWORD rate;
    WORD channels;
    WORD bits;
    double min_snr_db;
};

void PrintTo(const ConvertedCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundServerConversion : public ::testing::TestWithParam<ConvertedCase> {
  protected:
    void SetUp() override { REQUIRE_SOUND_SERVER(); }
};

// The server converts the 44100 Hz stereo chirp into the requested format. The capture, once
// aligned on the chirp with a sub-sample delay, matches it in every 100 ms stretch.
TEST_P(SoundServerConversion, CapturesTheSameSignalAfterConversion) {
    const ConvertedCase& p = GetParam();
    const bool same = p.channels == 1;
    Captured c = Capture({Pcm(p.rate, p.channels, p.bits)}, ChirpSamples(same))[0];
    ASSERT_EQ(c.fault, "");

    const std::size_t block = p.channels * p.bits / 8;
    const std::size_t n = c.bytes.size() / block;
    std::vector<std::vector<double>> x(p.channels, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (int ch = 0; ch < p.channels; ++ch) {
            const std::uint8_t* q = &c.bytes[i * block + ch * p.bits / 8];
            x[ch][i] = p.bits == 8 ? (q[0] - 128) / 128.0
                                   : static_cast<std::int16_t>(q[0] | (q[1] << 8)) / 32768.0;
        }
    }
    const double rate = p.rate;
    auto ref = [&](double t, int ch) { return Chirp(t, ch, same); };

    // Coarse: the onset, then the best whole-sample lag around it over the first 300 ms.
    std::size_t onset = 0;
    while (onset < n && std::abs(x[0][onset]) < 0.05) ++onset;
    ASSERT_LT(onset, n) << "nothing came through";
    const auto span = static_cast<std::size_t>(0.3 * rate);
    const auto reach = static_cast<long>(0.01 * rate);
    std::vector<double> head(span);
    for (std::size_t i = 0; i < span; ++i) head[i] = ref(i / rate, 0);
    long best_lag = 0;
    double best = -1e300;
    for (long lag = static_cast<long>(onset) - reach; lag <= static_cast<long>(onset) + reach;
         ++lag) {
        if (lag < 0 || lag + static_cast<long>(span) > static_cast<long>(n)) continue;
        double dot = 0;
        for (std::size_t i = 0; i < span; ++i) dot += head[i] * x[0][lag + i];
        if (dot > best) {
            best = dot;
            best_lag = lag;
        }
    }
    // Fine: the fractional delay with the least error over the whole signal.
    const auto length = static_cast<std::size_t>(kSignalSeconds * rate);
    ASSERT_LE(best_lag + length, n) << "the capture ends inside the signal";
    auto error_at = [&](double delay) {
        double e = 0;
        for (std::size_t i = 0; i < length; i += 3) {
            double d = x[0][best_lag + i] - ref((i - delay) / rate, 0);
            e += d * d;
        }
        return e;
    };
    double delay = 0, least = 1e300;
    for (double d = -1; d <= 1.0001; d += 0.05) {
        double e = error_at(d);
        if (e < least) {
            least = e;
            delay = d;
        }
    }

    // Every 100 ms stretch of every channel matches (edges of the fades left out).
    const auto stretch = static_cast<std::size_t>(rate / 10);
    double worst = 1e300;
    std::size_t worst_at = 0;
    for (std::size_t s0 = 0; s0 + stretch <= length; s0 += stretch) {
        for (int ch = 0; ch < p.channels; ++ch) {
            double sig = 0, err = 0;
            for (std::size_t i = s0; i < s0 + stretch; ++i) {
                double r = ref((i - delay) / rate, ch);
                double d = x[ch][best_lag + i] - r;
                sig += r * r;
                err += d * d;
            }
            double snr = 10 * std::log10(sig / std::max(err, 1e-12));
            if (snr < worst) {
                worst = snr;
                worst_at = s0;
            }
        }
    }
    EXPECT_GE(worst, p.min_snr_db)
        << "worst stretch at " << worst_at / rate << " s of " << c.buffers << " buffers";
    RecordProperty("worst_snr_db", std::to_string(worst));
    std::printf("%s: %d buffers, worst 100 ms stretch %.1f dB\n", p.name, c.buffers, worst);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundServerConversion,
                         ::testing::Values(ConvertedCase{"Rate22050Mono8", 22050, 1, 8, 30},
                                           ConvertedCase{"Rate96000Stereo16", 96000, 2, 16, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
