// The skin buttons of the control panel: each shows its hover picture while the pointer is on
// it (and its neighbours their normal ones), moves down and right by a pixel while pressed, and
// runs its command on release. Every other surface of the window puts the normal pictures back.
#include "window/main.h"

#include <utility>
#include <vector>

#include "engine/global.h"
#include "platform/win/Windows.h"
#include "window/Images.h"
#include "window/Transport.h"

namespace {

// A button of the main window, its hover picture in the image store, and the buttons beside it
// with their normal pictures: a fast move from one button to the next never leaves two lit.
struct SkinButton {
    TImage* TForm1::*button;
    TImage* TForm2::*hover;
    std::vector<std::pair<TImage * TForm1::*, TImage * TForm2::*>> neighbours;
};

const SkinButton kControl{
    &TForm1::ImageControl, &TForm2::ImageControl2, {{&TForm1::ImageRecord, &TForm2::ImageRecord1}}};
const SkinButton kRecord{&TForm1::ImageRecord,
                         &TForm2::ImageRecord2,
                         {{&TForm1::ImageControl, &TForm2::ImageControl1},
                          {&TForm1::ImageRestart, &TForm2::ImageRestart1}}};
const SkinButton kRestart{
    &TForm1::ImageRestart,
    &TForm2::ImageRestart2,
    {{&TForm1::ImageRecord, &TForm2::ImageRecord1}, {&TForm1::ImagePause, &TForm2::ImagePause1}}};
const SkinButton kPause{
    &TForm1::ImagePause,
    &TForm2::ImagePause2,
    {{&TForm1::ImageRestart, &TForm2::ImageRestart1}, {&TForm1::ImageStop, &TForm2::ImageStop1}}};
const SkinButton kStop{
    &TForm1::ImageStop,
    &TForm2::ImageStop2,
    {{&TForm1::ImagePause, &TForm2::ImagePause1}, {&TForm1::ImagePlay, &TForm2::ImagePlay1}}};
const SkinButton kPlay{
    &TForm1::ImagePlay, &TForm2::ImagePlay2, {{&TForm1::ImageStop, &TForm2::ImageStop1}}};
const SkinButton kFiles{&TForm1::ImageFiles, &TForm2::ImageFiles2, {}};

// A: the picture of B.
void ShowPicture(TImage* a, const TImage* b) {
    a->Picture()->Assign(b->Picture());
}

void Hover(const SkinButton& b) {
    for (const auto& [neighbour, normal] : b.neighbours) {
        ShowPicture(Form1->*neighbour, Form2->*normal);
    }
    ShowPicture(Form1->*b.button, Form2->*b.hover);
    Window.HoverActive = true;
}

void Press(TImage* button) {
    button->SetTop(button->Top() + 1);
    button->SetLeft(button->Left() + 1);
}

// The button back in its place, then its command.
void Release(TImage* button, void (*command)()) {
    button->SetTop(button->Top() - 1);
    button->SetLeft(button->Left() - 1);
    command();
}

}  // namespace

void StartRecordingMixer() {
    if (WinExec("Sndvol32.exe -R", SW_SHOWNORMAL) < 31) {
        WinExec("control mmsys.cpl,,1", SW_SHOWNORMAL);
    }
}

void ResetSkinButtons() {
    if (!Window.HoverActive) return;
    ShowPicture(Form1->ImageControl, Form2->ImageControl1);
    ShowPicture(Form1->ImageRecord, Form2->ImageRecord1);
    ShowPicture(Form1->ImageRestart, Form2->ImageRestart1);
    ShowPicture(Form1->ImagePause, Form2->ImagePause1);
    ShowPicture(Form1->ImageStop, Form2->ImageStop1);
    ShowPicture(Form1->ImagePlay, Form2->ImagePlay1);
    ShowPicture(Form1->ImageFiles, Form2->ImageFiles1);
    ShowPicture(Form1->ImagePos, Form2->ImageHPlay1);
    ShowPicture(Form1->ImageVol, Transport.Playing ? Form2->ImageHPlay1 : Form2->ImageHRec1);
    Window.HoverActive = false;
}

// --- The buttons ---

void TForm1::ImageControlMouseMove(TObject*, TShiftState, int, int) {
    Hover(kControl);
}
void TForm1::ImageControlMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImageControl);
}
void TForm1::ImageControlMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImageControl, StartRecordingMixer);
}

void TForm1::ImageRecordMouseMove(TObject*, TShiftState, int, int) {
    Hover(kRecord);
}
void TForm1::ImageRecordMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImageRecord);
}
void TForm1::ImageRecordMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImageRecord, StartRecording);
}

void TForm1::ImageRestartMouseMove(TObject*, TShiftState, int, int) {
    Hover(kRestart);
}
void TForm1::ImageRestartMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImageRestart);
}
void TForm1::ImageRestartMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImageRestart, RestartRecording);
}

void TForm1::ImagePauseMouseMove(TObject*, TShiftState, int, int) {
    Hover(kPause);
}
void TForm1::ImagePauseMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImagePause);
}
void TForm1::ImagePauseMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImagePause, TogglePause);
}

void TForm1::ImageStopMouseMove(TObject*, TShiftState, int, int) {
    Hover(kStop);
}
void TForm1::ImageStopMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImageStop);
}
void TForm1::ImageStopMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImageStop, StopAll);
}

void TForm1::ImagePlayMouseMove(TObject*, TShiftState, int, int) {
    Hover(kPlay);
}
void TForm1::ImagePlayMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImagePlay);
}
void TForm1::ImagePlayMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImagePlay, PlayIfIdle);
}

void TForm1::ImageFilesMouseMove(TObject*, TShiftState, int, int) {
    Hover(kFiles);
}
void TForm1::ImageFilesMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    Press(ImageFiles);
}
void TForm1::ImageFilesMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Release(ImageFiles, ToggleFileList);
}

// --- The surfaces that put the normal pictures back ---

void TForm1::FormMouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::ImageStatusMouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::ImageScreen1MouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::ImageScreen2MouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::ChartWaveMouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::ChartStreamMouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}
void TForm1::SGridFilesMouseMove(TObject*, TShiftState, int, int) {
    ResetSkinButtons();
}

// The control panel's background: the buttons' pictures back, and a hint over each slider.
void TForm1::ImageControlRecordMouseMove(TObject*, TShiftState, int X, int Y) {
    ResetSkinButtons();
    ImageControlRecord->SetHint("");
    if (Y > 15 && Y < 28 && X > 228 && X < 330) {
        ImageControlRecord->SetHint("Recording / Playback Volume");
    }
    if (Y > 15 && Y < 28 && X > 340 && X < 500) ImageControlRecord->SetHint("Playback Position");
}
