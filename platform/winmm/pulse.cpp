// The sound-server backend (filled in next): for now it reports no device.
#include "platform/winmm/backend.h"

namespace winmm {

namespace {

class PulseBackendImpl : public Backend {
  public:
    UINT NumDevs() override { return 0; }
    bool Caps(UINT, WAVEINCAPSA&) override { return false; }
    MMRESULT Open(UINT, const WAVEFORMATEX&, InputQueue&, bool, std::unique_ptr<Stream>&) override {
        return MMSYSERR_NODRIVER;
    }
};

}  // namespace

Backend& PulseBackend() {
    static PulseBackendImpl backend;
    return backend;
}

}  // namespace winmm
