// The audio library on the private sound server: a file played into the null sink is heard on
// its monitor, what GetData gives is what the monitor hears at that moment, pause, seek and the
// end of a playback follow the sound, the volume reaches the server, and the recording inputs
// are the source's mute and volume.
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"
#include "tests/support/bass.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"
#include "tests/support/winmm.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Rate of the files played here and of the monitor recording alike, so that heard bytes can be
// compared with file bytes without any resampling between them.
constexpr std::uint32_t kRate = 44100;
// One frame: two channels of 16-bit samples.
constexpr std::size_t kAlign = 4;
// 176400 bytes, the divisor that turns a byte count into time.
constexpr std::size_t kPerSecond = kRate * kAlign;

// Bytes in a stretch of milliseconds. The cast cuts to whole frames before the multiplication, so
// the result is always a frame boundary: Ms(5) is 220.5 frames, cut to 220, which gives 880 bytes.
std::size_t Ms(double ms) {
    return static_cast<std::size_t>(ms * kRate / 1000) * kAlign;
}

// Records the sink's monitor in the playback format with little latency, noting when each
// piece arrived.
class MonitorRecorder {
  public:
    explicit MonitorRecorder(std::chrono::milliseconds fragment = 5ms) {
        loop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(loop_);
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bass test monitor");
        pa_context_set_state_callback(context_, OnSignal, this);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        Wait([this] {
            auto st = pa_context_get_state(context_);
            return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
        });
        if (pa_context_get_state(context_) == PA_CONTEXT_READY) {
            pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
            stream_ = pa_stream_new(context_, "bass test monitor", &spec, nullptr);
            pa_stream_set_state_callback(stream_, OnSignal, this);
            pa_stream_set_read_callback(stream_, OnRead, this);
            pa_buffer_attr attr;
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
            attr.fragsize = static_cast<std::uint32_t>(Ms(static_cast<double>(fragment.count())));
            pa_stream_connect_record(stream_, "zembrel_sink.monitor", &attr,
                                     PA_STREAM_ADJUST_LATENCY);
            Wait([this] {
                auto st = pa_stream_get_state(stream_);
                return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
            });
            ok_ = pa_stream_get_state(stream_) == PA_STREAM_READY;
        }
        pa_threaded_mainloop_unlock(loop_);
    }
    ~MonitorRecorder() {
        pa_threaded_mainloop_lock(loop_);
        if (stream_ != nullptr) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    bool ok() const { return ok_; }
    // A copy taken under the lock, since the loop thread keeps appending. Two calls in a row may
    // therefore differ in size.
    Bytes Recorded() {
        std::lock_guard guard(lock_);
        return data_;
    }
    // How many bytes had arrived at that moment.
    std::size_t ArrivedBy(Clock::time_point t) {
        std::lock_guard guard(lock_);
        std::size_t n = 0;
        // The entries are in order of time and their totals are cumulative, so the last one not
        // later than t has the answer. With 880 bytes at 10 ms and 1760 at 15 ms, a t of 12 ms
        // gives 880; a t before the first piece gives 0.
        for (const auto& [when, total] : arrivals_) {
            if (when > t) break;
            n = total;
        }
        return n;
    }

  private:
    // The caller must hold the loop's lock. pa_threaded_mainloop_wait releases it while sleeping
    // and holds it again on return, so done() reads the state undisturbed. A wake-up may be for
    // some other change, hence the loop.
    template <typename Done>
    void Wait(Done done) {
        auto end = Clock::now() + 5s;
        while (!done() && Clock::now() < end) pa_threaded_mainloop_wait(loop_);
    }
    // Runs on the loop thread and only wakes Wait, which then looks at the state itself. The 0
    // means that the loop thread does not wait for the woken side to take notice.
    static void OnSignal(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
    }
    // The same for streams, whose state callback has another first parameter; the overload lets
    // both setters be given one name.
    static void OnSignal(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
    }
    // Runs on the loop thread and takes every piece that is ready, not just one, so nothing is
    // left lying until the next callback.
    static void OnRead(pa_stream* s, std::size_t, void* self) {
        auto* me = static_cast<MonitorRecorder*>(self);
        const void* data = nullptr;
        std::size_t n = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &n) == 0 && n > 0) {
            std::lock_guard guard(me->lock_);
            // No data but a size is a hole in the recording. It is filled with zeros of the same
            // length, because offsets in data_ stand for time and everything after the hole would
            // otherwise move forward.
            if (data != nullptr) {
                const auto* b = static_cast<const std::uint8_t*>(data);
                me->data_.insert(me->data_.end(), b, b + n);
            } else {
                me->data_.insert(me->data_.end(), n, 0);
            }
            // Noted after the insert and under the same lock, so the total includes this piece and
            // agrees with data_ for any reader.
            me->arrivals_.emplace_back(Clock::now(), me->data_.size());
            // Moves on to the next piece; without it pa_stream_peek would hand out the same one
            // again.
            pa_stream_drop(s);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ok_ = false;
    // Guards data_ and arrivals_ between the loop thread and the test's thread. It is separate
    // from the loop's own lock, so readers need not stop the loop.
    std::mutex lock_;
    Bytes data_;
    // When a piece came, and the total number of bytes received including it.
    std::vector<std::pair<Clock::time_point, std::size_t>> arrivals_;
};

// Where needle lies in hay, at a whole frame; npos when it does not.
std::size_t Find(const Bytes& hay, const Bytes& needle, std::size_t from = 0) {
    // An empty needle would match at once, so it counts as not found; Slice gives one when asked
    // for a place beyond the end.
    if (needle.empty() || hay.size() < needle.size()) return std::string::npos;
    // Steps by whole frames, so a match shifted by a byte or by one channel does not count. This
    // needs a from that is itself a frame boundary. The first match wins.
    for (std::size_t i = from; i + needle.size() <= hay.size(); i += kAlign) {
        if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0) return i;
    }
    return std::string::npos;
}

// Clamped at both ends: a start beyond the data gives nothing and a length that overruns gives
// what is left. Slice(pcm, Ms(10), pcm.size()) is thus all but the first 10 ms.
Bytes Slice(const Bytes& all, std::size_t from, std::size_t n) {
    from = std::min(from, all.size());
    return Bytes(all.begin() + from, all.begin() + std::min(all.size(), from + n));
}

// Every case records the monitor, and starts once the monitor delivers: the null sink then
// works in small blocks, as a real device does. (Idle, it renders up to two seconds ahead at
// once, and a new playback waits behind that.)
class SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        monitor_ = std::make_unique<MonitorRecorder>();
        ASSERT_TRUE(monitor_->ok());
        // Polls for up to five seconds until 200 ms, 35280 bytes, have come in; the assertion
        // after the loop tells success from a timeout.
        for (auto end = Clock::now() + 5s;
             Clock::now() < end && monitor_->Recorded().size() < Ms(200);) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(monitor_->Recorded().size(), Ms(200)) << "the monitor delivers nothing";
        // The calls checked in these tests report success as -1 and failure as 0.
        ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), -1);
        // At full volume the samples reach the sink unscaled, which the byte comparisons need.
        BASS_SetVolume(100);
    }
    // Runs even when SetUp was skipped or failed, so BASS_Free may come without a BASS_Init. The
    // monitor is still recording here; it goes with the fixture.
    void TearDown() override { BASS_Free(); }

    HSTREAM Open(const Bytes& pcm) {
        std::string path = dir / ("play" + std::to_string(++files_) + ".wav");
        testbass::WriteBytes(path, testbass::WavFile(kRate, 2, 16, pcm));
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    }

    // Polls every 10 ms and asks once more after the deadline, so a stop during the last sleep
    // still counts. A paused channel is not a stopped one and runs into the timeout.
    static bool WaitUntilStopped(HSTREAM h, std::chrono::milliseconds timeout) {
        for (auto end = Clock::now() + timeout; Clock::now() < end;) {
            if (BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED) return true;
            std::this_thread::sleep_for(10ms);
        }
        return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED;
    }

    testfiles::TempDir dir;
    int files_ = 0;
    std::unique_ptr<MonitorRecorder> monitor_;
};

TEST_F(SoundServer, TheFileIsHeardOnTheMonitorAndGetDataIsWhatIsHeardThen) {
    MonitorRecorder& monitor = *monitor_;
    const Bytes pcm = testbass::Pattern(2, 16, kRate * 3);
    HSTREAM h = Open(pcm);
    ASSERT_NE(h, 0u);

    struct Block {
        Bytes data;
        Clock::time_point when;
    };
    std::vector<Block> blocks;
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    for (int i = 0; i < 25 && BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING; ++i) {
        std::this_thread::sleep_for(100ms);
        Block b{Bytes(Ms(100)), {}};
        auto before = Clock::now();
        ASSERT_EQ(BASS_ChannelGetData(h, b.data.data(), static_cast<DWORD>(b.data.size())),
                  b.data.size());
        b.when = before + (Clock::now() - before) / 2;
        blocks.push_back(std::move(b));
    }
    ASSERT_TRUE(WaitUntilStopped(h, 3s));
    EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
    std::this_thread::sleep_for(200ms);

    // Heard whole and unchanged. (The null sink may swallow the first milliseconds of any new
    // playback, so the file is found by a stretch behind its start.)
    const Bytes recorded = monitor.Recorded();
    const std::size_t anchor = Find(recorded, Slice(pcm, Ms(50), 64));
    ASSERT_NE(anchor, std::string::npos) << "the file never reached the monitor";
    ASSERT_GE(anchor, Ms(50)) << "the monitor ran before the playback";
    const std::size_t start = anchor - Ms(50);  // where the file's first byte was due
    EXPECT_EQ(Slice(recorded, start + Ms(10), pcm.size() - Ms(10)), Slice(pcm, Ms(10), pcm.size()));

    // Each block is a stretch of the file, and its end is what the monitor was getting then.
    ASSERT_GE(blocks.size(), 15u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const Block& b = blocks[i];
        const std::size_t at = Find(pcm, Slice(b.data, b.data.size() - 64, 64));
        ASSERT_NE(at, std::string::npos) << "the block's end is not in the file";
        const std::size_t end = at + 64;  // the file byte heard at the moment of the call
        if (end >= b.data.size()) {
            EXPECT_EQ(b.data, Slice(pcm, end - b.data.size(), b.data.size()));
        }
        const double heard_ms =
            (static_cast<double>(monitor.ArrivedBy(b.when)) - start) * 1000 / kPerSecond;
        const double block_ms = static_cast<double>(end) * 1000 / kPerSecond;
        EXPECT_NEAR(block_ms, heard_ms, 40)
            << "GetData at " << block_ms << " ms, monitor at " << heard_ms << " ms";
    }
}

TEST_F(SoundServer, PauseSeekAndTheEndFollowTheSound) {
    MonitorRecorder& monitor = *monitor_;
    const Bytes pcm = testbass::Pattern(2, 16, kRate * 2);
    HSTREAM h = Open(pcm);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    std::this_thread::sleep_for(300ms);
    QWORD p = BASS_ChannelGetPosition(h);
    EXPECT_GT(p, Ms(150));
    EXPECT_LT(p, Ms(450));

    ASSERT_EQ(BASS_ChannelPause(h), -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    std::this_thread::sleep_for(150ms);
    const QWORD paused_at = BASS_ChannelGetPosition(h);
    const std::size_t arrived = monitor.Recorded().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(BASS_ChannelGetPosition(h), paused_at) << "the position stands while paused";
    EXPECT_LT(monitor.Recorded().size() - arrived, Ms(320)) << "the monitor keeps running";
    const Bytes during_pause = Slice(monitor.Recorded(), arrived, Ms(200));
    EXPECT_EQ(during_pause, Bytes(during_pause.size(), 0)) << "silence while paused";

    // The seek target is heard next, from its very frame.
    const std::size_t target = Ms(1000) + 4 * 321;
    ASSERT_EQ(BASS_ChannelSetPosition(h, target), -1);
    EXPECT_EQ(BASS_ChannelGetPosition(h), target);
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    std::this_thread::sleep_for(200ms);
    p = BASS_ChannelGetPosition(h);
    EXPECT_GT(p, target + Ms(100));
    EXPECT_LT(p, target + Ms(300));

    ASSERT_TRUE(WaitUntilStopped(h, 2s));
    EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
    std::this_thread::sleep_for(100ms);
    const Bytes recorded = monitor.Recorded();
    const std::size_t resumed = Find(recorded, Slice(pcm, target + Ms(20), 64));
    ASSERT_NE(resumed, std::string::npos) << "the part after the seek target never came";
    EXPECT_EQ(Slice(recorded, resumed, pcm.size() - target - Ms(20)),
              Slice(pcm, target + Ms(20), pcm.size()));
    // Nothing of what lies between the paused place and the target was played.
    EXPECT_EQ(Find(recorded, Slice(pcm, Ms(700), 64)), std::string::npos);
}

// Shorter than the server's buffer: it still plays out and ends.
TEST_F(SoundServer, AVeryShortFileEnds) {
    const Bytes pcm = testbass::Pattern(2, 16, 2000);
    HSTREAM h = Open(pcm);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    ASSERT_TRUE(WaitUntilStopped(h, 2s));
    EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
}

// A capture on the monitor that takes 100 ms at a time makes the null sink render in blocks that
// long, so the sink lies up to 100 ms ahead of what it has played: the end is still found, at the
// pace the status tick asks (twice a second), within a tick or two of the sound's end.
TEST_F(SoundServer, TheEndIsFoundWhileTheSinkRendersInLongBlocks) {
    monitor_.reset();
    monitor_ = std::make_unique<MonitorRecorder>(100ms);
    ASSERT_TRUE(monitor_->ok());
    for (auto end = Clock::now() + 5s;
         Clock::now() < end && monitor_->Recorded().size() < Ms(300);) {
        std::this_thread::sleep_for(10ms);
    }
    for (int round = 0; round < 3; ++round) {
        const Bytes pcm = testbass::Pattern(2, 16, kRate);
        HSTREAM h = Open(pcm);
        ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
        const auto start = Clock::now();
        auto tick = start;
        while (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED && tick < start + 5s) {
            tick += 500ms;
            std::this_thread::sleep_until(tick);
        }
        EXPECT_LE(tick - start, 2000ms) << "round " << round << ": one second of sound";
        EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
        BASS_StreamFree(h);
    }
}

// The window's commands in quick succession, as a user dragging the slider and pressing keys
// gives them: nothing hangs or breaks, and the stream still plays to its end afterwards.
TEST_F(SoundServer, CommandsInQuickSuccessionLeaveAWorkingStream) {
    const Bytes pcm = testbass::Pattern(2, 16, kRate);
    HSTREAM h = Open(pcm);
    HSTREAM other = Open(testbass::Pattern(2, 16, kRate / 2, 3));
    std::uint32_t x = 12345;
    Bytes block(Ms(100));
    const auto start = Clock::now();
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        switch ((x >> 16) % 8) {
            case 0:
                BASS_ChannelPlay(h, -1);
                break;
            case 1:
                BASS_ChannelPlay(h, 0);
                break;
            case 2:
                BASS_ChannelPause(h);
                break;
            case 3:
                BASS_ChannelStop(h);
                break;
            case 4:
                BASS_ChannelSetPosition(h, (x >> 8) % pcm.size());
                break;
            case 5:
                BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(block.size()));
                break;
            case 6:
                BASS_ChannelPlay(other, (x & 1) ? -1 : 0);
                break;
            default:
                BASS_SetVolume((x >> 9) % 101);
                break;
        }
        ASSERT_LE(BASS_ChannelGetPosition(h), pcm.size());
        BASS_ChannelIsActive(other);
        if (i % 10 == 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(Clock::now() - start, 20s);
    BASS_SetVolume(100);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    EXPECT_TRUE(WaitUntilStopped(h, 3s));
    EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
    EXPECT_EQ(BASS_StreamFree(other), -1);
}

// The sink input's volume as the server reports it, in percent; nothing when there is none.
std::optional<int> SinkInputPercent() {
    // The monitor's recording is a source output and not in this list, so with one playback
    // running the first match is that playback's.
    std::string out = testwinmm::Run({"pactl", "list", "sink-inputs"});
    std::smatch m;
    // Takes the first percentage on a volume line, the first channel's: "Volume: front-left: 26214
    // / 40%" gives 40. The class [^\n] keeps the match within that line.
    static const std::regex volume(R"(Volume: [^\n]*?(\d+)%)");
    if (!std::regex_search(out, m, volume)) return std::nullopt;
    return std::stoi(m[1]);
}

TEST_F(SoundServer, TheVolumeIsThePlaybacksOnTheServer) {
    HSTREAM h = Open(testbass::Pattern(2, 16, kRate * 2));
    ASSERT_EQ(BASS_SetVolume(40), -1);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    EXPECT_EQ(SinkInputPercent(), 40);
    ASSERT_EQ(BASS_SetVolume(75), -1);
    std::optional<int> now;
    for (auto end = Clock::now() + 2s; Clock::now() < end && now != 75;) {
        now = SinkInputPercent();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(now, 75);
    EXPECT_EQ(BASS_GetVolume(), 75u);
    BASS_ChannelStop(h);
    EXPECT_EQ(SinkInputPercent(), std::nullopt) << "stopped: no playback on the server";
    BASS_SetVolume(100);
}

// --- Recording inputs ---

std::string Pactl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testwinmm::Run(argv);
}

// Needs neither the monitor recorder nor BASS_Init: the recording inputs have their own
// BASS_RecordInit and BASS_RecordFree.
class SourceInputs : public ::testing::Test {
  protected:
    // The case expects an unmuted source at 100 percent on its first read, whatever was set
    // before.
    void SetUp() override {
        REQUIRE_SOUND_SERVER();
        Pactl({"set-source-mute", "zembrel_sink.monitor", "0"});
        Pactl({"set-source-volume", "zembrel_sink.monitor", "100%"});
    }
    // Puts the source back because the SoundServer cases record from this same monitor; a mute
    // left on would give them silence.
    void TearDown() override {
        BASS_RecordFree();
        Pactl({"set-source-mute", "zembrel_sink.monitor", "0"});
        Pactl({"set-source-volume", "zembrel_sink.monitor", "100%"});
    }
};

TEST_F(SourceInputs, MuteAndLevelRoundTripOnTheServersSource) {
    ASSERT_EQ(BASS_RecordInit(0), -1);
    // The monitor has no ports: one input named after it.
    const char* name = BASS_RecordGetInputName(0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Monitor of Zembrel-Test-Sink");
    EXPECT_STREQ(BASS_RecordGetInputName(-1), "Monitor of Zembrel-Test-Sink");
    EXPECT_EQ(BASS_RecordGetInputName(1), nullptr);
    EXPECT_EQ(BASS_RecordGetInput(0), 100u);
    EXPECT_EQ(BASS_RecordGetInput(1), 0xFFFFFFFFu);

    // Flag and level travel in one value, with the percentage in the low bits.
    ASSERT_EQ(BASS_RecordSetInput(0, BASS_INPUT_LEVEL | 37), -1);
    EXPECT_EQ(BASS_RecordGetInput(0), 37u);
    EXPECT_NE(Pactl({"get-source-volume", "zembrel_sink.monitor"}).find("37%"), std::string::npos);

    ASSERT_EQ(BASS_RecordSetInput(0, BASS_INPUT_OFF), -1);
    // The mute is a flag beside the level, so the 37 must still be readable while the source is
    // off.
    EXPECT_EQ(BASS_RecordGetInput(0), BASS_INPUT_OFF | 37);
    EXPECT_EQ(BASS_RecordGetInput(-1), BASS_INPUT_OFF | 37);
    EXPECT_NE(Pactl({"get-source-mute", "zembrel_sink.monitor"}).find("yes"), std::string::npos);

    // Input -1 has to reach the same source as input 0, which the next read confirms.
    ASSERT_EQ(BASS_RecordSetInput(-1, BASS_INPUT_ON), -1);
    EXPECT_EQ(BASS_RecordGetInput(0), 37u) << "unmuted, level kept";
    EXPECT_NE(Pactl({"get-source-mute", "zembrel_sink.monitor"}).find("no"), std::string::npos);

    // Changes made elsewhere are seen.
    Pactl({"set-source-volume", "zembrel_sink.monitor", "80%"});
    Pactl({"set-source-mute", "zembrel_sink.monitor", "1"});
    EXPECT_EQ(BASS_RecordGetInput(0), BASS_INPUT_OFF | 80);

    EXPECT_EQ(BASS_RecordSetInput(1, BASS_INPUT_ON), 0) << "no such input";
    EXPECT_EQ(BASS_RecordInit(1), 0) << "the private server has one source";
}

}  // namespace
