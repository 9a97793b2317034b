/*
 * Builds the single engine a fuzz process works with, on first use, and hands out scratch folders
 * emptied on every request.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include "game_modules.h"

namespace fuzz {

namespace {
platform::ComponentRegistry& Registered(platform::ComponentRegistry& registry) {
    Kelvaro::RegisterAllComponents(registry);
    return registry;
}
}  // namespace

// Registered fills the registry within the initialiser list, because the engine is constructed
// before the constructor's body would run.
Game::Game()
    : prefs(platform::PreferenceStore::Open(ScratchFolder("engine") / "prefs.db", log)),
      engine(Registered(registry), KELVARO_ASSETS_DIR, platform::EngineServices{log, prefs, app, trace}) {}

Game& TheGame() {
    static Game game;
    return game;
}

std::filesystem::path ScratchFolder(const char* name) {
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's folders.
    const auto folder = base / ("kelvaro-fuzz-" + std::to_string(::getpid())) / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace fuzz
