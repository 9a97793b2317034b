/*
 * Keeps the set of open controllers in step with SDL's added and removed events. Enable must
 * succeed before Open does anything.
 */
#include "platform/input/gamepads.h"

#include <algorithm>

namespace platform {

Gamepads::~Gamepads() {
    // Controllers close before the subsystem that opened them.
    _open.clear();
    if (!_enabled) return;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // A zero mask means no SDL subsystem is left running, so a window or audio user elsewhere
    // keeps SDL alive.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

Result<void> Gamepads::Enable() {
    if (_enabled) return {};
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return Fail(std::string("game controllers do not start: ") + SDL_GetError());
    _enabled = true;
    return {};
}

void Gamepads::Open(int deviceIndex) {
    if (!_enabled || !SDL_IsGameController(deviceIndex)) return;
    // SDL reports controllers present at start-up again as added: open each once.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Device indices shift as controllers come and go, so the comparison uses the instance id,
    // which stays with a connected controller.
    for (const auto& pad : _open)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) _open.emplace_back(pad);
}

void Gamepads::Close(SDL_JoystickID instance) {
    std::erase_if(_open, [&](const auto& pad) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance; });
}

}  // namespace platform
