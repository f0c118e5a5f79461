// Another copy of the program, as far as its recording file goes: records into the file named
// on its command line (MP3 for ".mp3", else WAV) through the program's own capture and writers,
// on a virtual device that delivers nothing, so the file stays as a recording's start leaves it
// (a WAV file its 44-byte header, an MP3 file empty). Says "recording" on its standard output
// once the recording runs; stops as F9 does when its standard input ends. Messages go to its
// error output.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/MP3Record.h"
#include "engine/WRecord.h"
#include "engine/global.h"
#include "platform/vcl/Dialogs.h"
#include "platform/winmm/virtual.h"
#include "tests/support/wave_format.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string path = argv[1];
    const bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
    DialogSystem.Message = [](const MessageBoxCall& call) {
        std::fprintf(stderr, "recording_holder: %s\n", call.text.c_str());
        return mrOk;
    };
    ResetSharedState();
    winmm_virtual::Use();
    winmm_virtual::AddDevice("Test microphone", testwinmm::kAllFormats);
    Settings.Wav = !mp3;
    Settings.MP3 = mp3;
    Settings.SamplesPerSecond = 44100;
    Settings.BitsPerSample = 16;
    Settings.Channels = 2;
    Settings.BitRate = 128;
    Settings.Mode = 1;
    Settings.MinBitRate = 32;
    Settings.MaxBitRate = 320;
    Settings.VBRQuality = 2;
    OpenMonitor();
    Selection.CurrentFile = path;
    if (mp3) {
        StartMp3Recording();
    } else {
        CloseCaptureDevice();
        OpenCaptureDevice();
        StartWavRecording();
    }
    if (!Transport.Recording) return 1;
    std::fputs("recording\n", stdout);
    std::fflush(stdout);

    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
    if (mp3) {
        StopMp3Recording();
    } else {
        StopWavRecording();
    }
    CloseCaptureDevice();
    ReleaseSharedState();
    return 0;
}
