#pragma once
// The sound card through SDL2's audio callback.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform::audio {

// SDL's own choice of driver, else (the first time) its dummy driver, which consumes samples in
// real time on a machine without a sound card; null when none opens. Why a driver failed goes
// to `warnings`. Safe on any thread; the output pulls nothing until its Start. The output is
// lost when SDL reports its device gone (unplugged or taken away).
std::unique_ptr<AudioOutput> OpenSdlOutput(AudioDevice& mix, bool firstTime, std::vector<std::string>& warnings);

}  // namespace platform::audio
