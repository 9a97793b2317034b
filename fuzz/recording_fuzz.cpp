// Recordings as --input reads them, header included: the bytes are the file. One that reads is
// applied as a replay starts (its stored values and ghosts into a store of its own) and its
// commands are run against the engine with no scene.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "platform/host/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::filesystem::path folder = fuzz::ScratchFolder("recording");
    const std::filesystem::path file = folder / "run.rec";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    platform::RunRecording recording;
    std::string error;
    if (recording.Open(file, error)) {
        platform::PreferenceStore store = platform::PreferenceStore::Open(folder / "prefs.db", game.log);
        recording.ApplyStart(store, game.log);
        if (auto script = recording.LoadScript(file, game.engine, error)) script->Poll();
    }
    game.quiet.str("");
    return 0;
}
