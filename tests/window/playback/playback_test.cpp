// Playback of the file in hand and the slider thumbs, in the whole main window offscreen on the
// audio library's virtual output: the format the meters read blocks in, the duration text, the
// slider scale, seeks by the position thumb on release, the volume and the recording level by
// the volume thumb, which presses start a drag, and the control panel's hint areas.
#include "tests/window/playback/fixture.h"

#include <cmath>
#include <cstring>

namespace playback_test {
namespace {

// Shared setup for the tests below. The base step comes first because it resets the shared state
// and puts both audio layers on their virtual versions; the device is then registered there before
// the forms are built.
class Playback_ : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        AddDevice();
        Create();
    }
};

// The left channel of 16-bit PCM.
std::vector<std::int16_t> LeftChannel(const std::vector<std::uint8_t>& pcm, int channels) {
    std::vector<std::int16_t> left;
    const std::size_t align = static_cast<std::size_t>(2 * channels);
    // One step is a whole frame of 2 * channels bytes, of which the first two are the left sample.
    // Stereo advances 4 bytes at a time, and the bound drops an incomplete frame at the end.
    for (std::size_t at = 0; at + align <= pcm.size(); at += align) {
        std::int16_t v;
        // Copied bytewise because the PCM is a plain byte buffer, and reading it through a 16-bit
        // pointer would break the aliasing rules.
        std::memcpy(&v, pcm.data() + at, 2);
        left.push_back(v);
    }
    return left;
}

// Plays four files in a row without stopping in between, so that each start also has to end the
// playback before it. The block is 100 ms of frames cut to a whole number: 11025 Hz gives 1102,
// not 1102.5.
TEST_F(Playback_, TheFileGivesTheBlockFormatOfEachTickAndEndsTheLastPlayback) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels, bits;
        std::uint16_t playBits, align, blockFrames;
    };
    const Case cases[] = {
        {44100, 2, 16, 16, 4, 4410},
        {11025, 1, 8, 8, 1, 1102},
        {96000, 2, 16, 16, 4, 9600},
        {22050, 1, 16, 16, 2, 2205},
    };
    HSTREAM previous = 0;
    for (const Case& c : cases) {
        const std::string name = "file" + std::to_string(c.rate) + ".wav";
        // Two seconds of frames whatever the rate, which is why the duration text is the same for
        // all cases.
        const std::size_t frames = 2 * c.rate;
        Play(WriteWav(name, c.rate, c.channels, c.bits, frames));
        const std::string at = name;

        EXPECT_EQ(Playback.PlaySampleRate, static_cast<std::int32_t>(c.rate)) << at;
        EXPECT_EQ(Playback.PlayChannels, c.channels) << at;
        EXPECT_EQ(Playback.PlayBits, c.playBits) << at;
        EXPECT_EQ(Playback.PlayBlockAlign, c.align) << at;
        EXPECT_EQ(Playback.PlayBlockSamples, c.blockFrames) << at;
        EXPECT_EQ(Playback.PlayLength, frames * c.align) << at;
        // The scale is bytes per pixel over a track of 150 pixels: 88200 frames of 4 bytes are
        // 352800 bytes, so 2352 a pixel.
        EXPECT_EQ(Slider.PosScale, static_cast<float>(frames * c.align / 150.0)) << at;
        EXPECT_EQ(Playback.DurationText, "00:00:02") << at;
        EXPECT_EQ(Selection.CurrentFileTitle, name) << at;
        EXPECT_TRUE(Transport.Playing) << at;
        EXPECT_EQ(BASS_ChannelIsActive(Playback.PlayStream), BASS_ACTIVE_PLAYING) << at;
        EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHPlay1)) << at;
        // The playback that ran before is stopped and its stream released.
        if (previous != 0) {
            EXPECT_FALSE(bass_virtual::HasOutput(previous)) << at;
            // BASS reports a length of all one bits for a handle it no longer knows, so this
            // proves that the old stream was freed and not merely stopped.
            EXPECT_EQ(BASS_ChannelGetLength(previous), ~QWORD{0}) << at;
        }
        previous = Playback.PlayStream;
    }
}

TEST_F(Playback_, EachTickOfAPlayingFileAnalysesTheBlockJustHeard) {
    for (std::uint32_t rate : {44100u, 96000u}) {
        Play(WriteWav("tone.wav", rate, 2, 16, rate));
        // Has to follow WriteWav, which replaces pcm with the samples of the file just written.
        const std::vector<std::int16_t> left = LeftChannel(pcm, 2);
        // Three ticks deliver 300 ms of capture while the output clock moves on as far. The file
        // lasts one second, so it is still playing afterwards.
        RecTicks(3);
        const std::size_t frames = rate / 10;
        // A tenth of a second at 4 bytes a frame: 17640 bytes at 44100 Hz and 38400 at 96000 Hz.
        EXPECT_EQ(static_cast<std::size_t>(Playback.PlayBlockSamples) * Playback.PlayBlockAlign,
                  frames * 4);
        ASSERT_GE(Meter.LeftSamples.size(), frames);
        // The analysed block is a stretch of the file, as heard, not of the capture.
        auto found = std::search(left.begin(), left.end(), Meter.LeftSamples.begin(),
                                 Meter.LeftSamples.begin() + static_cast<std::ptrdiff_t>(frames));
        EXPECT_NE(found, left.end()) << rate;
        // A match at offset 0 would mean that the block was taken from the start of the file
        // instead of following the playback.
        EXPECT_GT(found - left.begin(), 0) << rate;
    }
}

// Hours and minutes are cut and only the seconds are rounded, with no carry: 59.6 s reads
// 00:00:60, not 00:01:00. Halves go to the even number, so 1.5 s and 2.5 s both read 2.
TEST_F(Playback_, DurationRoundsOnlyTheSeconds) {
    struct Case {
        std::size_t frames;  // at 1000 Hz, 8-bit mono: one byte a millisecond
        const char* text;
    };
    for (const Case c : {Case{3661000, "01:01:01"}, Case{59600, "00:00:60"},
                         Case{59400, "00:00:59"}, Case{1500, "00:00:02"}, Case{2500, "00:00:02"}}) {
        Play(WriteWav("d.wav", 1000, 1, 8, c.frames));
        EXPECT_EQ(Playback.DurationText, c.text) << c.frames;
        // The number of seconds stays unrounded; only the text is rounded.
        EXPECT_DOUBLE_EQ(Playback.PlaySeconds, c.frames / 1000.0);
    }
}

TEST_F(Playback_, AFileWithoutSamplesOrUnreadableHasAScaleOfOneAndPlaysWithoutAMessage) {
    const std::string empty = folder / "empty.wav";
    testbass::WriteBytes(empty, testbass::WavFile(44100, 2, 16, {}));
    const std::string zero = folder / "zero.wav";
    testbass::WriteBytes(zero, std::string());
    for (const std::string& path : {empty, zero}) {
        Slider.PosScale = 77;
        Play(path);
        EXPECT_EQ(Playback.PlayLength, 0u) << path;
        EXPECT_EQ(Slider.PosScale, 1.0f) << path;
        EXPECT_EQ(Playback.DurationText, "00:00:00") << path;
        EXPECT_TRUE(Transport.Playing) << path;
        // The next status tick ends it.
        bass_virtual::Advance(100);
        UpdateStatus();
        EXPECT_FALSE(Transport.Playing) << path;
    }
    EXPECT_TRUE(messages.empty());
}

// Sets the length directly, without a file. 16777217 / 150 rounds to 111848.117 in single
// precision; had the length become a float first, it would be 16777216 and the quotient
// 111848.109. The volume scale is 100 percent over 90 pixels.
TEST_F(Playback_, SliderScaleIsTheExactQuotientInSinglePrecision) {
    Playback.PlayLength = 16777217;  // above 2^24, where the length itself would round first
    SetSliderScales();
    EXPECT_EQ(Slider.PosScale, 111848.117f);
    EXPECT_EQ(Slider.VolScale, 1.1111112f);
    EXPECT_EQ(Slider.PosSliderOrigin, 338);
    EXPECT_EQ(Slider.VolSliderOrigin, 228);
}

// 2 s of 44100 Hz stereo: 352800 bytes, 2352 a pixel.
class PositionThumb : public Playback_ {
  protected:
    void SetUp() override {
        Playback_::SetUp();
        Play(WriteWav("two.wav", 44100, 2, 16, 88200));
        // Moves playback off the start, so that a seek to 0 could be told from no seek at all.
        bass_virtual::Advance(300);
        UpdateStatus();
        heardBefore = BASS_ChannelGetPosition(Playback.PlayStream);
    }
    QWORD heardBefore = 0;
};

// The target counts from a left edge of 340, so 414 is 74 pixels in: 74 * 2352 = 174048 bytes.
TEST_F(PositionThumb, DragSeeksOnReleaseToTheTargetOfItsLeftEdge) {
    ASSERT_EQ(Slider.PosScale, 2352.0f);
    DragTo(form1->ImagePos, 414);
    EXPECT_EQ(form1->ImagePos->Left(), 414);
    EXPECT_EQ(Slider.SeekTarget, 74 * 2352);
    // Nothing moves until the release.
    EXPECT_EQ(BASS_ChannelGetPosition(Playback.PlayStream), heardBefore);
    // PosDragLeft is where the thumb stood at the press, so this offset releases the pointer
    // exactly where the drag left it.
    Release(form1->ImagePos, 414 - Slider.PosDragLeft);
    EXPECT_EQ(BASS_ChannelGetPosition(Playback.PlayStream), QWORD{74 * 2352});
    EXPECT_EQ(Slider.SeekTarget, 0);
}

// A target of 0 means that there is nothing to seek, so a release at the left end leaves playback
// where it is instead of restarting the file.
TEST_F(PositionThumb, DragToTheLeftEndSeeksNowhereAndBeyondTheRangeTheThumbStays) {
    DragTo(form1->ImagePos, 400);
    // A bare move continues the drag already under way; DragTo would press again and start a new
    // one.
    Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
          kDragStart + QPoint(340 - Slider.PosDragLeft, 0));
    EXPECT_EQ(form1->ImagePos->Left(), 340);
    EXPECT_EQ(Slider.SeekTarget, 0);
    // 339 and 489 lie outside the drag range.
    for (int left : {339, 489}) {
        Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart + QPoint(left - Slider.PosDragLeft, 0));
        // A move outside the range is ignored, not clamped: from 340, a request for 489 does not
        // take the thumb to 488.
        EXPECT_EQ(form1->ImagePos->Left(), 340) << left;
    }
    Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
          kDragStart + QPoint(488 - Slider.PosDragLeft, 0));
    EXPECT_EQ(form1->ImagePos->Left(), 488);
    EXPECT_EQ(Slider.SeekTarget, 148 * 2352);
    // Going back to the left end has to clear the target of 148 * 2352 set just before, or the
    // release would seek there.
    Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
          kDragStart + QPoint(340 - Slider.PosDragLeft, 0));
    Release(form1->ImagePos, 0);
    EXPECT_EQ(BASS_ChannelGetPosition(Playback.PlayStream), heardBefore);
}

TEST_F(PositionThumb, SeekTargetsOfLongFilesDoNotOverflow) {
    Slider.PosScale = static_cast<float>(0xFFFFFF00u / 150.0);  // a file of almost 4 GiB
    // About 28.6 million bytes a pixel times 148 pixels is roughly 4.24 billion, beyond the
    // 2147483647 that a signed 32-bit target could hold.
    EXPECT_EQ(SeekTargetAt(488), std::int64_t{std::llround(148.0 * Slider.PosScale)});
    EXPECT_GT(SeekTargetAt(488), std::int64_t{0x7FFFFFFF});
}

TEST_F(PositionThumb, PointerOverTheThumbShowsItsHoverPicture) {
    // Cleared first so that the flag checked below can only come from this move, which has no
    // button down and therefore drags nothing.
    Window.HoverActive = false;
    Mouse(form1->ImagePos, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
          kDragStart);
    EXPECT_TRUE(Window.HoverActive);
    EXPECT_TRUE(SamePicture(form1->ImagePos, form2->ImageHplay2));
    ResetSkinButtons();
    EXPECT_TRUE(SamePicture(form1->ImagePos, form2->ImageHPlay1));
}

// One thumb serves two levels, chosen by whether a file is playing. The value is the distance from
// 228 times 100/90, as a whole number: 273 gives 45 pixels and 50, 229 gives 1.11 and so 1.
TEST_F(Playback_, VolumeThumbSetsTheOutputVolumeWhilePlayingAndTheInputLevelOtherwise) {
    struct Case {
        int left;
        std::uint32_t value;
    };
    const Case cases[] = {{318, 100}, {273, 50}, {228, 0}, {229, 1}};
    // Not playing: the level of the recording input in use (input 1 here).
    ASSERT_EQ(Window.InputIndex, 1);
    for (const Case c : cases) {
        DragTo(form1->ImageVol, c.left);
        EXPECT_EQ(form1->ImageVol->Left(), c.left);
        EXPECT_EQ(bass_virtual::GetCaptureDevice(0).inputs[1].level, c.value) << c.left;
        Release(form1->ImageVol, 0);
    }
    Mouse(form1->ImageVol, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
          kDragStart);
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHRec2));

    Play(WriteWav("v.wav", 44100, 2, 16, 44100));
    const std::uint32_t level = bass_virtual::GetCaptureDevice(0).inputs[1].level;
    for (const Case c : cases) {
        DragTo(form1->ImageVol, c.left);
        EXPECT_EQ(BASS_GetVolume(), c.value) << c.left;
        EXPECT_EQ(bass_virtual::OutputVolume(Playback.PlayStream), c.value) << c.left;
        Release(form1->ImageVol, 0);
    }
    EXPECT_EQ(bass_virtual::GetCaptureDevice(0).inputs[1].level, level);
    Mouse(form1->ImageVol, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier,
          kDragStart);
    EXPECT_TRUE(SamePicture(form1->ImageVol, form2->ImageHplay2));
    // Outside its range the thumb stays.
    DragTo(form1->ImageVol, 300);
    for (int left : {227, 319}) {
        Mouse(form1->ImageVol, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart + QPoint(left - Slider.VolDragLeft, 0));
        EXPECT_EQ(form1->ImageVol->Left(), 300) << left;
    }
}

TEST_F(Playback_, OnlyAPlainLeftPressStartsADragAndOnlyAPlainLeftMoveDrags) {
    Play(WriteWav("p.wav", 44100, 2, 16, 88200));
    struct Case {
        const char* what;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers keys;
    };
    const Case presses[] = {
        {"shift", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier},
        {"ctrl", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier},
        {"alt", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier},
        {"right", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier},
        {"middle", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier},
        {"left with right held", QEvent::MouseButtonPress, Qt::LeftButton,
         Qt::LeftButton | Qt::RightButton, Qt::NoModifier},
        {"double click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton,
         Qt::NoModifier},
    };
    for (TImage* thumb : {form1->ImagePos, form1->ImageVol}) {
        for (const Case& c : presses) {
            // Marker values that a started drag would overwrite. The odd seek target also shows
            // that a refused press leaves a pending one alone.
            Slider.DragStartX = -7;
            Slider.PosDragLeft = -7;
            Slider.VolDragLeft = -7;
            Slider.SeekTarget = 1234;
            Mouse(thumb, c.type, c.button, c.buttons, c.keys, kDragStart);
            EXPECT_EQ(Slider.DragStartX, -7) << c.what;
            EXPECT_EQ(Slider.PosDragLeft, -7) << c.what;
            EXPECT_EQ(Slider.VolDragLeft, -7) << c.what;
            EXPECT_EQ(Slider.SeekTarget, 1234) << c.what;
            // Lets the button go after the checks, so that the next case does not begin with this
            // one still pressed.
            Mouse(thumb, QEvent::MouseButtonRelease, c.button, Qt::NoButton, c.keys, kDragStart);
        }
        // Takes back the made-up target before the real drag starts.
        Slider.SeekTarget = 0;
        // A plain press starts one; then a move with a key held moves nothing.
        thumb->SetLeft(thumb == form1->ImagePos ? 450 : 300);
        Mouse(thumb, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart);
        EXPECT_EQ(Slider.DragStartX, kDragStart.x());
        // Both starting places leave room for 20 pixels to the left, so a thumb that stays put was
        // held back by the key and not by the end of its range.
        const int left = thumb->Left();
        for (Qt::KeyboardModifiers keys :
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            Mouse(thumb, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, keys,
                  kDragStart + QPoint(-20, 0));
            EXPECT_EQ(thumb->Left(), left);
        }
        // The same move without a key works with no new press: the refused moves did not end the
        // drag.
        Mouse(thumb, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
              kDragStart + QPoint(-20, 0));
        EXPECT_EQ(thumb->Left(), left - 20);
        Mouse(thumb, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
              kDragStart + QPoint(-20, 0));
    }
}

// The volume area covers x 229 to 329 and the position area 341 to 499, both y 16 to 27. The
// points just outside these edges, and those between the two areas, must give an empty hint.
TEST_F(Playback_, HintAreasOfTheControlPanelHaveExclusiveBounds) {
    struct Case {
        int x, y;
        const char* hint;
    };
    const Case cases[] = {
        {228, 20, ""},
        {229, 16, "Recording / Playback Volume"},
        {329, 27, "Recording / Playback Volume"},
        {330, 20, ""},
        {335, 20, ""},
        {340, 20, ""},
        {341, 16, "Playback Position"},
        {499, 27, "Playback Position"},
        {500, 20, ""},
        {300, 15, ""},
        {300, 28, ""},
        {420, 28, ""},
    };
    for (const Case c : cases) {
        // An old hint and a set hover flag, so that the move has to replace or clear the one and
        // reset the other.
        form1->ImageControlRecord->SetHint("stale");
        Window.HoverActive = true;
        // Mouse expects a screen point and maps it back, so the panel coordinates of the case are
        // turned into screen ones here.
        const QPoint at = form1->ImageControlRecord->Widget()->mapToGlobal(QPoint(c.x, c.y));
        Mouse(form1->ImageControlRecord, QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
              Qt::NoModifier, at);
        EXPECT_EQ(form1->ImageControlRecord->Hint(), c.hint) << c.x << "," << c.y;
        EXPECT_FALSE(Window.HoverActive);
    }
}

}  // namespace
}  // namespace playback_test
