#include "window/Playback.h"

#include <algorithm>
#include <cmath>

#include "engine/global.h"
#include "library/Files.h"
#include "platform/bass/bass.h"
#include "platform/win/Windows.h"
#include "window/Images.h"
#include "window/main.h"

namespace {

// A: the picture of B; nothing while either window is missing (tests of the logic alone).
void ShowPicture(TImage* TForm1::*a, TImage* TForm2::*b) {
    if (Form1 == nullptr || Form2 == nullptr) return;
    (Form1->*a)->Picture()->Assign((Form2->*b)->Picture());
}

void ReadCursor() {
    POINT p{0, 0};
    GetCursorPos(&p);
    Slider.CursorPos.x = p.x;
    Slider.CursorPos.y = p.y;
}

std::int64_t RoundToInt64(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace

std::string FileTitleOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool PressCounts(TShiftState shift) {
    return shift == TShiftState(ssLeft);
}

std::int64_t SeekTargetAt(std::int32_t left) {
    return RoundToInt64(static_cast<double>(left - kPosDragFirst) *
                        static_cast<double>(Slider.PosScale));
}

std::uint32_t VolumeAt(std::int32_t left) {
    const std::int64_t v = RoundToInt64(static_cast<double>(left - kVolDragFirst) *
                                        static_cast<double>(Slider.VolScale));
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 100));
}

void PlayCurrentFile() {
    auto& p = Playback;
    Selection.CurrentFileTitle = FileTitleOf(Selection.CurrentFile);

    // A paused playback ends here with its pause: the new one plays, and a pause left set would
    // outlive it and make the next recording start paused.
    BASS_ChannelStop(p.PlayStream);
    BASS_StreamFree(p.PlayStream);
    Transport.Paused = false;
    p.PlayStream = BASS_StreamCreateFile(FALSE, Selection.CurrentFile.c_str(), 0, 0, 0);

    // A stream that could not be made has no length: the slider keeps a scale of 1.
    const QWORD length = BASS_ChannelGetLength(p.PlayStream);
    const QWORD whole = length == kBassNoLength ? 0 : length;
    p.PlayLength = static_cast<std::uint32_t>(whole);
    // The duration from the whole length, as the file list measures it, so that the caption
    // and the list agree also for files of more than 4 GiB of samples.
    p.PlaySeconds = whole == 0 ? 0 : BASS_ChannelBytes2Seconds(p.PlayStream, whole);
    p.DurationText = FormatDuration(p.PlaySeconds);

    p.PlayInfo = BASS_CHANNELINFO{};
    BASS_ChannelGetInfo(p.PlayStream, &p.PlayInfo);
    p.PlayChannels = static_cast<std::uint16_t>(p.PlayInfo.chans);
    p.PlayBits = (p.PlayInfo.flags & BASS_SAMPLE_8BITS) != 0 ? 8 : 16;

    DWORD frequency = 0;
    DWORD volume = 0;
    int pan = 0;
    BASS_ChannelGetAttributes(p.PlayStream, &frequency, &volume, &pan);
    p.PlaySampleRate = static_cast<std::int32_t>(frequency);
    p.PlayBlockSamples = static_cast<std::uint16_t>(p.PlaySampleRate / 10);
    p.PlayBlockAlign = static_cast<std::uint16_t>(p.PlayChannels * (p.PlayBits / 8));

    SetSliderScales();
    BASS_ChannelPlay(p.PlayStream, -1);
    Transport.Playing = true;
    ShowPicture(&TForm1::ImageVol, &TForm2::ImageHPlay1);
}

// --- The position thumb ---

void TForm1::ImagePosMouseDown(TObject*, TMouseButton, TShiftState Shift, int, int) {
    if (!PressCounts(Shift)) return;
    Slider.SeekTarget = 0;
    ReadCursor();
    Slider.DragStartX = Slider.CursorPos.x;
    Slider.PosDragLeft = ImagePos->Left();
}

void TForm1::ImagePosMouseMove(TObject*, TShiftState Shift, int, int) {
    Window.HoverActive = true;
    ShowPicture(&TForm1::ImagePos, &TForm2::ImageHplay2);
    ReadCursor();
    Slider.DragLeft = Slider.PosDragLeft + Slider.CursorPos.x - Slider.DragStartX;
    if (!PressCounts(Shift)) return;
    if (Slider.DragLeft < kPosDragFirst || Slider.DragLeft > kPosDragLast) return;
    ImagePos->SetLeft(Slider.DragLeft);
    if (!Selection.CurrentFile.empty()) Slider.SeekTarget = SeekTargetAt(Slider.DragLeft);
}

void TForm1::ImagePosMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (Slider.SeekTarget > 0) {
        BASS_ChannelSetPosition(Playback.PlayStream, static_cast<QWORD>(Slider.SeekTarget));
    }
    // UpdateStatus moves the thumb along with the playback only while this is zero.
    Slider.SeekTarget = 0;
}

// --- The volume thumb ---

void TForm1::ImageVolMouseDown(TObject*, TMouseButton, TShiftState Shift, int, int) {
    if (!PressCounts(Shift)) return;
    ReadCursor();
    Slider.DragStartX = Slider.CursorPos.x;
    Slider.VolDragLeft = ImageVol->Left();
}

void TForm1::ImageVolMouseMove(TObject*, TShiftState Shift, int, int) {
    Window.HoverActive = true;
    ShowPicture(&TForm1::ImageVol, Transport.Playing ? &TForm2::ImageHplay2 : &TForm2::ImageHRec2);
    ReadCursor();
    Slider.DragLeft = Slider.VolDragLeft + Slider.CursorPos.x - Slider.DragStartX;
    if (!PressCounts(Shift)) return;
    if (Slider.DragLeft < kVolDragFirst || Slider.DragLeft > kVolDragLast) return;
    ImageVol->SetLeft(Slider.DragLeft);
    const std::uint32_t v = VolumeAt(Slider.DragLeft);
    if (Transport.Playing) {
        if (!Selection.CurrentFile.empty()) BASS_SetVolume(v);
    } else {
        BASS_RecordSetInput(Window.InputIndex, BASS_INPUT_LEVEL | v);
    }
}
