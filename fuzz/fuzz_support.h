#pragma once
// What every fuzz target needs: the game's components and a quiet headless engine.
#include <filesystem>
#include <sstream>

#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"

namespace fuzz {

// One engine over the shipped assets, made once: a target only builds into it.
struct Game {
    Game();
    std::ostringstream quiet;
    platform::Log log{quiet};
    platform::ComponentRegistry registry;
    platform::PreferenceStore prefs;
    platform::Application app{"fuzz", false, log};
    platform::Trace trace;
    platform::Engine engine;
};

Game& TheGame();

// A folder of its own under /dev/shm (or the temporary folder), made empty.
std::filesystem::path ScratchFolder(const char* name);

}  // namespace fuzz
