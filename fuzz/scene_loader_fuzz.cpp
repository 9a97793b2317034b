// Scene and template files: the bytes are read as a scene file ({"objects": [...]}) and as a
// template file ({"object": {...}}), built the way the game builds them, and thrown away.
// Templates they name come from the shipped assets.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/scene_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const auto doc = platform::ParseJsonText(text, "fuzz.json", errors);
    if (!doc || !doc->is_object()) return 0;
    for (const char* key : {"objects", "object"}) {
        if (!doc->contains(key)) continue;
        platform::Scene scene(game.engine, "fuzz", -1);
        platform::BuildObjects({(*doc)[key], "fuzz.json", std::string("/") + key, scene, nullptr}, game.registry,
                               game.engine.templates(), errors);
    }
    game.quiet.str("");
    return 0;
}
