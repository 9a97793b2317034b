#pragma once
// SDL's game controller subsystem and the controllers opened through it. Opening one is
// what makes SDL send its axis and button events; Input reads those events, not the
// devices.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/base/result.h"

namespace platform {

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts the subsystem; SDL then reports every connected controller as added. Fails with
    // SDL's reason when it cannot start.
    Result<void> Enable();
    bool enabled() const { return _enabled; }

    // On SDL_CONTROLLERDEVICEADDED (a device index) and SDL_CONTROLLERDEVICEREMOVED (an instance id).
    void Open(int deviceIndex);
    void Close(SDL_JoystickID instance);
    std::size_t count() const { return _open.size(); }

private:
    struct Closer {
        void operator()(SDL_GameController* pad) const { SDL_GameControllerClose(pad); }
    };
    bool _enabled = false;
    std::vector<std::unique_ptr<SDL_GameController, Closer>> _open;
};

}  // namespace platform
