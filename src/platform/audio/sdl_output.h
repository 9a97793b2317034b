#pragma once
// The sound card through SDL2's audio callback.
#include <memory>

#include "platform/audio/audio_device.h"

namespace platform {
class Log;
}

namespace platform::audio {

// SDL's own choice of driver, else its dummy driver (which consumes samples in real time on a
// machine without a sound card); null, with warnings logged, when neither opens.
std::unique_ptr<AudioOutput> OpenSdlOutput(AudioDevice& mix, Log& log);

}  // namespace platform::audio
