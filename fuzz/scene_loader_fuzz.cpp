// Scene and template files: the bytes are read as a scene file ({"objects": [...]}) and as a
// template file ({"parameters": {...}, "object": {...}}, bound with its defaults and, when the
// document has "values", with those), built the way the game builds them, and thrown away.
// Templates they name come from the shipped assets.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/scene_builder.h"
#include "platform/runtime/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game& game = fuzz::TheGame();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const auto doc = platform::ParseJsonText(text, "fuzz.json", errors);
    if (!doc || !doc->is_object()) return 0;
    const auto build = [&](const nlohmann::json& objects, const char* path) {
        platform::Scene scene(game.engine, "fuzz", -1);
        platform::BuildObjects({objects, "fuzz.json", path, scene, nullptr}, game.registry, game.engine.templates(), errors);
    };
    if (doc->contains("objects")) build((*doc)["objects"], "/objects");
    if (doc->contains("object") && (*doc)["object"].is_object()) {
        const auto report = [&](const std::string& path, const std::string& message) { errors.push_back(path + message); };
        const nlohmann::json values = doc->value("values", nlohmann::json::object());
        if (const auto source = platform::ObjectTemplate::Read("fuzz", "fuzz.json", *doc, report)) {
            build(source->root(), "/object");
            if (const auto bound = source->Bind(values, report)) build(*bound, "/object");
        }
    }
    game.quiet.str("");
    return 0;
}
