// Playback on the virtual output, whose clock the test moves: the activity states, what is heard
// and where, sample-accurate seeks, the samples being heard now, the output volume, and the
// library's set-up around playback.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "tests/platform/bass/fixture.h"
#include "tests/support/bass.h"
#include "tests/support/mp3.h"

namespace {

using testbass::VirtualOutputTest;
using Bytes = std::vector<std::uint8_t>;

// Both ends are clamped to the data, so a range past the end comes back short or empty: 5 bytes
// from offset 8 of 10 gives the last 2.
Bytes Slice(const Bytes& all, std::size_t from, std::size_t bytes) {
    from = std::min(from, all.size());
    return Bytes(all.begin() + from, all.begin() + std::min(all.size(), from + bytes));
}

// Opens a 16-bit stereo WAV file for each test and keeps its samples in pcm, the reference for
// what is heard. The stream is stopped at first. No TearDown is needed for it, because BASS_Free
// in the base class ends every stream.
class Playback : public VirtualOutputTest {
  protected:
    // One second and a bit of 44100 Hz 16-bit stereo.
    static constexpr std::uint32_t kRate = 44100;
    static constexpr std::uint32_t kAlign = 4;
    static constexpr std::uint32_t kPerMs = kRate / 1000 * kAlign;  // 44.1 frames rounded down

    void SetUp() override {
        // Comes first because it selects the virtual output and sets the library up, and a stream
        // cannot be played before that.
        VirtualOutputTest::SetUp();
        // The extra 1234 frames put the end at about 1027.98 ms, between two whole milliseconds.
        pcm = testbass::Pattern(2, 16, kRate + 1234);
        path = Write("a.wav", testbass::WavFile(kRate, 2, 16, pcm));
        h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
    }

    // Turns milliseconds into a byte offset. Multiplying first keeps the fraction of 44.1 frames
    // per millisecond, and dividing before the frame size rounds down to a whole frame: 300 ms is
    // 13230 frames, 52920 bytes. The product is 32 bits wide, so ms has to stay below about 97000.
    static std::size_t Ms(std::uint32_t ms) { return kRate * ms / 1000 * kAlign; }

    Bytes pcm;
    std::string path;
    HSTREAM h = 0;
};

TEST_F(Playback, ActivityThroughPlayPauseResumeAndTheEnd) {
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    // Calls that succeed or fail give -1 for success and 0 for refusal throughout these tests.
    EXPECT_EQ(BASS_ChannelPause(h), 0) << "nothing to pause";

    // The second argument asks for a restart: -1 plays from the beginning, 0 goes on from the
    // current place.
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    bass_virtual::Advance(300);
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(300));

    ASSERT_EQ(BASS_ChannelPause(h), -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(BASS_ChannelPause(h), 0) << "paused already";
    bass_virtual::Advance(500);
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(300)) << "the clock does not reach a pause";
    EXPECT_EQ(bass_virtual::Heard(h).size(), Ms(300));

    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);  // resume
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    bass_virtual::Advance(400);
    // 300 ms before the pause and 400 after it; the 500 ms that passed while paused do not count.
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(700));

    // The end comes by itself: still playing while the last samples are heard, stopped after.
    const std::size_t left_ms = (pcm.size() - Ms(700)) / kPerMs;
    // 57856 bytes are left, and 57856 / 176 gives 328. Advancing 327 brings the total to 1027 ms,
    // just short of the end at 1027.98, and the 5 ms that follow carry it past.
    bass_virtual::Advance(static_cast<std::uint32_t>(left_ms - 1));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    bass_virtual::Advance(5);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h), pcm.size());
    EXPECT_EQ(bass_virtual::Heard(h), pcm) << "every sample heard once, in order, across the pause";
    // Reaching the end also releases the output, without a call to BASS_ChannelStop.
    EXPECT_FALSE(bass_virtual::HasOutput(h));
    EXPECT_EQ(BASS_ChannelPause(h), 0);
}

TEST_F(Playback, RestartStopAndPlayingAgainAfterTheEnd) {
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(200);
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1) << "playing already: goes on";
    bass_virtual::Advance(100);
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(300));

    // Restart: from the start.
    bass_virtual::ClearHeard(h);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(100);
    // What was heard before the restart has been cleared, so the comparison can begin at the first
    // sample.
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(100)));

    // Stop keeps the place; play without restart goes on from it.
    ASSERT_EQ(BASS_ChannelStop(h), -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(bass_virtual::HasOutput(h));
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(100));
    bass_virtual::Advance(300);
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    bass_virtual::Advance(100);
    // Stopping does not clear what was heard, so this covers the 100 ms before the stop and the
    // 100 after it. The 300 ms in between add nothing.
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(200)));

    // A paused stream restarted plays from the start.
    ASSERT_EQ(BASS_ChannelPause(h), -1);
    bass_virtual::ClearHeard(h);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(50);
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(50)));

    // After the end, play without restart starts over.
    ASSERT_TRUE(PlayOut(h, 3000));
    bass_virtual::ClearHeard(h);
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    bass_virtual::Advance(50);
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(50)));
}

// What GetData gives is what is being heard, not what the output has taken in ahead of it.
TEST_F(Playback, GetDataGivesTheBytesHeardLastWithoutDisturbingPlayback) {
    // With a latency, the output takes in samples before they are heard. A block cut at the point
    // of intake would run ahead of the slices expected below.
    bass_virtual::SetLatency(120);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    const std::size_t n = Ms(100);
    // The eight extra bytes keep the value 0xEE, which shows whether a read writes past its n
    // bytes.
    std::vector<std::uint8_t> block(n + 8, 0xEE);

    // Before 100 ms have been heard, the block starts with silence.
    bass_virtual::Advance(30);
    ASSERT_EQ(BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(n)), n);
    // 100 ms is 17640 bytes and only 5292 have been heard, so the first 12348 are zero, which is
    // silence in 16-bit samples.
    EXPECT_EQ(Slice(block, 0, n - Ms(30)), Bytes(n - Ms(30), 0));
    EXPECT_EQ(Slice(block, n - Ms(30), Ms(30)), Slice(pcm, 0, Ms(30)));
    EXPECT_EQ(block[n], 0xEE) << "nothing written past the bytes asked for";

    // The clock stands at 30 ms, so t is the time reached after each advance, 130 to 730.
    for (std::uint32_t t = 130; t <= 730; t += 100) {
        bass_virtual::Advance(100);
        // Reading again without moving the clock has to give the same block, since a read uses
        // nothing up.
        for (int again = 0; again < 3; ++again) {
            ASSERT_EQ(BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(n)), n);
            EXPECT_EQ(Slice(block, 0, n), Slice(pcm, Ms(t) - n, n)) << t << " ms";
        }
    }
    // Part of a frame is not given.
    EXPECT_EQ(BASS_ChannelGetData(h, block.data(), 4003), 4000u);
    EXPECT_EQ(Slice(block, 0, 4000), Slice(pcm, Ms(730) - 4000, 4000));
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(730))) << "playback undisturbed";

    // Paused: what was heard last. Stopped: nothing.
    ASSERT_EQ(BASS_ChannelPause(h), -1);
    ASSERT_EQ(BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(n)), n);
    EXPECT_EQ(Slice(block, 0, n), Slice(pcm, Ms(730) - n, n));
    BASS_ChannelStop(h);
    // All bits set is the error value of this call, so it cannot be taken for a byte count.
    EXPECT_EQ(BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(n)), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_ChannelGetData(h, nullptr, 4), 0xFFFFFFFFu);
}

TEST_F(VirtualOutputTest, GetDataOfAn8BitStreamStartsWithItsSilence) {
    Bytes pcm = testbass::Pattern(1, 8, 11025);
    std::string path = Write("m8.wav", testbass::WavFile(11025, 1, 8, pcm));
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    // 11025 Hz for 20 ms is 220.5 frames, rounded down, at one byte each. That leaves 1102 - 220 =
    // 882 bytes of silence at the front, which for unsigned 8-bit samples is the middle value 0x80
    // and not zero.
    bass_virtual::Advance(20);  // 220 frames
    Bytes block(1102);
    ASSERT_EQ(BASS_ChannelGetData(h, block.data(), 1102), 1102u);
    EXPECT_EQ(Slice(block, 0, 882), Bytes(882, 0x80));
    EXPECT_EQ(Slice(block, 882, 220), Slice(pcm, 0, 220));
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, 220)) << "8-bit samples pass unchanged";
}

// --- Seeks ---

struct SeekFile {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels, bits;
    bool mp3;
};

// Opens one file for each parameter and keeps in pcm the exact bytes the stream should play: the
// generated pattern for WAV, a separate decode of the same data for MP3.
class Seek : public VirtualOutputTest, public ::testing::WithParamInterface<SeekFile> {
  protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        const SeekFile& f = GetParam();
        // Bytes in a frame, from 1 for 8-bit mono to 4 for 16-bit stereo.
        align = f.channels * f.bits / 8u;
        if (f.mp3) {
            testbass::Mp3Spec spec;
            spec.rate = static_cast<int>(f.rate);
            spec.channels = f.channels;
            // With a variable bit rate, file offsets are not proportional to time, so a seek that
            // estimates its place from the file size would miss the exact frame.
            spec.vbr = true;
            spec.seconds = 2.0;
            auto mp3 = testbass::EncodeMp3(spec);
            path = Write("s.mp3", mp3);
            testmp3::Decoded d = testmp3::Decode(mp3);
            ASSERT_TRUE(d.ok);
            // The decoded samples are 16 bits wide, two bytes each, and are copied as raw bytes
            // because all comparisons here are made on bytes.
            pcm.resize(d.samples.size() * 2);
            std::memcpy(pcm.data(), d.samples.data(), pcm.size());
        } else {
            pcm = testbass::Pattern(f.channels, f.bits, f.rate * 2 + 3);
            path = Write("s.wav", testbass::WavFile(f.rate, f.channels, f.bits, pcm));
        }
        h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
        // The tests seek relative to the end, so the stream's length has to agree with the
        // reference to the byte. A failure here keeps the test body from running.
        ASSERT_EQ(BASS_ChannelGetLength(h), pcm.size());
    }

    std::size_t Ms(std::uint32_t ms) const { return GetParam().rate * ms / 1000 * align; }

    std::uint32_t align = 0;
    Bytes pcm;
    std::string path;
    HSTREAM h = 0;
};

// Playback goes on from exactly the byte asked for (rounded down to a whole frame), while
// playing, paused or stopped.
TEST_P(Seek, PlaybackGoesOnFromTheExactFrame) {
    const std::size_t length = pcm.size();
    const std::size_t frames = length / align;
    // The seeks go forward to near the end and then back to the third frame. The third target lies
    // inside a frame where frames have more than one byte: with align 4, byte 49381 must play from
    // 49380. 12345 frames fit even the shortest file, which has about 22050.
    const std::size_t targets[] = {0,
                                   align,
                                   std::size_t{align} * 12345 + (align > 1 ? 1 : 0),
                                   std::size_t{align} * (frames / 2 + 577),
                                   length - Ms(50),
                                   align * 3};
    // Playback is already under way, so the first seek has to drop what the output was about to
    // play.
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(100);
    for (std::size_t target : targets) {
        SCOPED_TRACE(target);
        const std::size_t frame_start = target - target % align;
        ASSERT_EQ(BASS_ChannelSetPosition(h, target), -1);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        // Cleared after the seek and before the clock moves, so the first byte heard from here on
        // is the first one played from the target.
        bass_virtual::ClearHeard(h);
        // 40 ms is less than the 50 left after the target nearest the end, so the stream is still
        // playing when the next seek comes.
        bass_virtual::Advance(40);
        EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, frame_start, Ms(40)));
        EXPECT_EQ(BASS_ChannelGetPosition(h), std::min(length, frame_start + Ms(40)));
        ASSERT_TRUE(BASS_ChannelIsActive(h) == BASS_ACTIVE_PLAYING ||
                    frame_start + Ms(40) >= length);
        if (BASS_ChannelIsActive(h) != BASS_ACTIVE_PLAYING) BASS_ChannelPlay(h, -1);
    }

    // Paused: the position moves at once, the playback stays paused and resumes from there.
    ASSERT_EQ(BASS_ChannelPause(h), -1);
    const std::size_t paused_target = align * 5000;
    ASSERT_EQ(BASS_ChannelSetPosition(h, paused_target), -1);
    EXPECT_EQ(BASS_ChannelGetPosition(h), paused_target);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    bass_virtual::ClearHeard(h);
    bass_virtual::Advance(100);
    // The clock moved while the stream was paused, so a seek that quietly resumed playback would
    // leave bytes here.
    EXPECT_TRUE(bass_virtual::Heard(h).empty());
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    bass_virtual::Advance(30);
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, paused_target, Ms(30)));

    // Stopped: play without restart starts there.
    BASS_ChannelStop(h);
    ASSERT_EQ(BASS_ChannelSetPosition(h, align * 777), -1);
    EXPECT_EQ(BASS_ChannelGetPosition(h), align * 777u);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    bass_virtual::ClearHeard(h);
    ASSERT_EQ(BASS_ChannelPlay(h, 0), -1);
    bass_virtual::Advance(30);
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, align * 777, Ms(30)));

    // Beyond the end: refused, nothing changes. The end itself: the playback ends.
    const QWORD before = BASS_ChannelGetPosition(h);
    // One frame past the end is the nearest whole frame to be refused. The stream is playing at
    // this point, so a refused seek that stopped or moved it would show in the next two checks.
    EXPECT_EQ(BASS_ChannelSetPosition(h, length + align), 0);
    EXPECT_EQ(BASS_ChannelGetPosition(h), before);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    // The length itself is a valid position with nothing left to play. The stream stops once the
    // clock moves, and the position stays at the length.
    ASSERT_EQ(BASS_ChannelSetPosition(h, length), -1);
    bass_virtual::Advance(10);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h), length);
}

// The WAV files cover frames of 1, 2 and 4 bytes. The MP3 rates cover MPEG-1 (44100 and 48000),
// MPEG-2 (22050) and MPEG-2.5 (11025); the last two hold 576 samples in a frame instead of 1152.
INSTANTIATE_TEST_SUITE_P(Files, Seek,
                         ::testing::Values(SeekFile{"wav_44100_stereo16", 44100, 2, 16, false},
                                           SeekFile{"wav_11025_mono8", 11025, 1, 8, false},
                                           SeekFile{"wav_96000_stereo8", 96000, 2, 8, false},
                                           SeekFile{"wav_22050_mono16", 22050, 1, 16, false},
                                           SeekFile{"mp3_44100_stereo", 44100, 2, 16, true},
                                           SeekFile{"mp3_22050_mono", 22050, 1, 16, true},
                                           SeekFile{"mp3_11025_mono", 11025, 1, 16, true},
                                           SeekFile{"mp3_48000_stereo", 48000, 2, 16, true}),
                         [](const ::testing::TestParamInfo<SeekFile>& p) {
                             return std::string(p.param.name);
                         });

// --- Volume, several streams, and the set-up ---

TEST_F(Playback, VolumeIsTheOutputsAndReachesEveryPlayback) {
    EXPECT_EQ(BASS_GetVolume(), 100u);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    EXPECT_EQ(bass_virtual::OutputVolume(h), 100u);
    ASSERT_EQ(BASS_SetVolume(37), -1);
    EXPECT_EQ(BASS_GetVolume(), 37u);
    EXPECT_EQ(bass_virtual::OutputVolume(h), 37u);
    // The volume runs from 0 to 100. A value above that is refused and not cut down to 100, so 37
    // stays.
    EXPECT_EQ(BASS_SetVolume(101), 0);
    EXPECT_EQ(BASS_GetVolume(), 37u);

    // A second stream on the same file shows that the volume belongs to the output: it applies to
    // a playback begun later and changes both at once.
    HSTREAM other = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_EQ(BASS_ChannelPlay(other, -1), -1);
    EXPECT_EQ(bass_virtual::OutputVolume(other), 37u) << "a new playback starts at the volume";
    ASSERT_EQ(BASS_SetVolume(0), -1);
    EXPECT_EQ(bass_virtual::OutputVolume(h), 0u);
    EXPECT_EQ(bass_virtual::OutputVolume(other), 0u);
    BASS_SetVolume(100);
}

// The file list measures a file with a stream of its own while another plays.
TEST_F(Playback, AProbeOfThePlayingFileLeavesThePlaybackAlone) {
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(200);
    HSTREAM probe = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    // The same path gives a new handle, so measuring and freeing the probe cannot reach the stream
    // that is playing.
    ASSERT_NE(probe, h);
    EXPECT_EQ(BASS_ChannelGetLength(probe), pcm.size());
    EXPECT_EQ(BASS_StreamFree(probe), -1);
    bass_virtual::Advance(100);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(300));
    EXPECT_EQ(bass_virtual::Heard(h), Slice(pcm, 0, Ms(300)));
}

TEST_F(Playback, FreeingAPlayingStreamEndsItsPlayback) {
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(100);
    ASSERT_EQ(BASS_StreamFree(h), -1);
    EXPECT_FALSE(bass_virtual::HasOutput(h));
    // The handle no longer names a stream, and asking for its activity answers stopped.
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    bass_virtual::Advance(100);  // nothing left to play
}

TEST_F(Playback, FreeEndsEveryStreamAndPlaybackNeedsInit) {
    HSTREAM other = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    ASSERT_EQ(BASS_Free(), -1);
    EXPECT_EQ(BASS_Free(), 0) << "once";
    EXPECT_FALSE(bass_virtual::HasOutput(h));
    // All bits set is the error value for a length. It comes back both for the stream that was
    // playing and for the one never played.
    EXPECT_EQ(BASS_ChannelGetLength(h), ~QWORD{0});
    EXPECT_EQ(BASS_ChannelGetLength(other), ~QWORD{0});

    // Streams can be measured without the library set up, not played.
    HSTREAM probe = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(probe, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(probe), pcm.size());
    EXPECT_EQ(BASS_ChannelPlay(probe, -1), 0);
    ASSERT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), -1);
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0) << "once";
    // The probe was opened before the library was set up again and needs no reopening to be
    // played.
    EXPECT_EQ(BASS_ChannelPlay(probe, -1), -1);
    EXPECT_EQ(BASS_Init(5, 44100, 0, nullptr, nullptr), 0) << "no such output device";
}

// Without an output device the library still opens and measures files; playback starts once a
// device is there, without setting the library up again.
TEST_F(Playback, NoOutputDeviceMeansNoPlaybackUntilOneComes) {
    // SetUp has already set the library up with a device present. It is freed first so that
    // BASS_Init meets the missing device; this also ends h, which is why the file is opened again
    // below.
    BASS_Free();
    bass_virtual::SetOutputAvailable(false);
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(BASS_ChannelPlay(h, -1), 0);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);
    bass_virtual::SetOutputAvailable(true);
    // The same call that failed above now succeeds, with no second BASS_Init after the one that
    // returned 0.
    EXPECT_EQ(BASS_ChannelPlay(h, -1), -1);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
}

TEST_F(Playback, StreamsPlayIndependently) {
    Bytes other_pcm = testbass::Pattern(1, 8, 22050, 5);
    std::string other_path = Write("b.wav", testbass::WavFile(22050, 1, 8, other_pcm));
    HSTREAM other = BASS_StreamCreateFile(0, other_path.c_str(), 0, 0, 0);
    ASSERT_EQ(BASS_ChannelPlay(h, -1), -1);
    bass_virtual::Advance(100);
    ASSERT_EQ(BASS_ChannelPlay(other, -1), -1);
    bass_virtual::Advance(100);
    BASS_ChannelPause(h);
    bass_virtual::Advance(100);
    EXPECT_EQ(BASS_ChannelGetPosition(h), Ms(200));
    // Each stream has played 200 ms, h from 0 to 200 and the other from 100 to 300. At one byte a
    // frame that is 4410 bytes for the other, and pausing h took nothing from it.
    EXPECT_EQ(BASS_ChannelGetPosition(other), 22050u * 200 / 1000);
    EXPECT_EQ(bass_virtual::Heard(other), Slice(other_pcm, 0, 4410));
}

}  // namespace
