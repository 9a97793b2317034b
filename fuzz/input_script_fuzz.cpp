// Scripted input and recordings: the bytes are what --input reads. A script that parses is
// run against the engine with no scene, so every command takes its refusing path too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/host/input_script.h"
#include "platform/host/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    platform::Replay::Read(text, "fuzz.txt", error);
    error.clear();
    if (auto script = platform::InputScript::Parse(text, "fuzz.txt", game.engine, error)) script->Poll();
    game.quiet.str("");
    return 0;
}
