#pragma once
// The sound card through SDL2's audio callback.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

// SDL's own choice of driver, else its dummy driver (which consumes samples in real time on a
// machine without a sound card); null when neither opens. Why a driver failed goes to
// `warnings`. Safe on any thread; the output pulls nothing until its Start.
std::unique_ptr<AudioOutput> OpenSdlOutput(AudioDevice& mix, std::vector<std::string>& warnings);

}  // namespace platform::audio
