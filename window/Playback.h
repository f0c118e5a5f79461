// Playback of the file in hand through the audio library, and the two slider thumbs of the
// control panel: the position thumb ImagePos seeks in the playing file on release, the volume
// thumb ImageVol sets the output volume while a file plays and the recording input's level
// otherwise. The thumbs' mouse handlers and the control panel's slider hints are TForm1's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"

// Plays CurrentFile from its start, ending any playback that runs (a paused one with its pause),
// and fills PlaybackState: the stream, its length and duration text, and the format the meters
// analyse its blocks in.
void PlayCurrentFile();

// The name part of a path: what follows the last "/".
std::string FileTitleOf(const std::string& path);

// Whether a press on a thumb starts a drag, and whether a move drags: the left button alone,
// without Shift, Ctrl or Alt, another button, or the second press of a double click.
bool PressCounts(TShiftState shift);

// The left edges a drag may give the thumbs, both ends included.
constexpr std::int32_t kPosDragFirst = 340;
constexpr std::int32_t kPosDragLast = 488;
constexpr std::int32_t kVolDragFirst = 228;
constexpr std::int32_t kVolDragLast = 318;

// The byte position a position-thumb left edge stands for, and the volume or level (0 to 100)
// a volume-thumb left edge stands for.
std::int64_t SeekTargetAt(std::int32_t left);
std::uint32_t VolumeAt(std::int32_t left);
