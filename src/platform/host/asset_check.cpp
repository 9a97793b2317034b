/*
 * Turns the strings stored in a scene's component fields into a list of load failures.
 * CheckSceneAssets visits the objects and writes each registered field out as JSON, CheckValue
 * walks that JSON down to its strings, and WarningFor tries to load a string according to its
 * form. Nothing is kept between calls but the lines added to the caller's list, so a broken file
 * named by two fields is loaded twice and reported for both.
 */
#include "platform/host/asset_check.h"

#include <sstream>

#include "platform/base/log.h"
#include "platform/audio/clip_library.h"
#include "platform/render/gltf_loader.h"
#include "platform/render/png_io.h"
#include "platform/render/sprites.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/scene.h"

namespace platform {
namespace {

bool EndsWith(const std::string& text, std::string_view end) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The warning the game would log for this field value, if it names an asset that fails.
// Names are recognised by their form, as the loaders tell them apart.
std::string WarningFor(const std::string& value, const std::filesystem::path& assets) {
    if (value.rfind("shape:", 0) == 0 || value.rfind("{", 0) == 0) {
        // Parsing is told not to throw, so malformed JSON becomes a discarded value that
        // ParseSpriteDesc gets to judge. A "shape:" name is wrapped as a JSON string.
        const nlohmann::json text = value.front() == '{' ? nlohmann::json::parse(value, nullptr, false) : nlohmann::json(value);
        if (const auto sprite = render::ParseSpriteDesc(text); !sprite) return "Sprite " + value + ": " + sprite.error();
    } else if (EndsWith(value, ".png")) {
        if (value.find("..") != std::string::npos) return "Sprite " + value + ": not under sprites/";
        if (const auto png = render::LoadPng(assets / "sprites" / value); !png) return "Sprite " + value + ": " + png.error();
    } else if (EndsWith(value, ".gltf") || EndsWith(value, ".glb")) {
        if (const auto model = render::LoadGltf(assets / value); !model) return "Cannot load model " + value + ": " + model.error();
    } else if (value.rfind("synth:", 0) == 0 || value.rfind("sounds/", 0) == 0) {
        // A library of its own: one warns only the first time a name fails.
        std::ostringstream said;
        Log log(said);
        std::string error;
        // A sound that was made ends the check, an error text is reported, and neither of them
        // sends the name on to the clip library.
        if (audio::MakeLiveSound(value, error)) return {};
        if (!error.empty()) return "Audio clip '" + value + "': " + error;
        if (!audio::ClipLibrary(assets, log).Get(value)) {
            const std::string line = said.str().substr(0, said.str().find('\n'));
            // Drops the log's prefix: in "[x] bad" the "] " is found at 2, so the text is taken
            // from 4. A line without it is kept whole.
            return line.substr(line.find("] ") == std::string::npos ? 0 : line.find("] ") + 2);
        }
    }
    return {};
}

void CheckValue(const nlohmann::json& value, const std::string& where, const std::filesystem::path& assets,
                std::vector<std::string>& problems) {
    if (value.is_string()) {
        if (std::string warning = WarningFor(value.get<std::string>(), assets); !warning.empty())
            problems.push_back(where + ": " + warning);
    } else if (value.is_structured()) {
        // Iterating a JSON object yields its values, not its keys, so a key is never tried as an
        // asset name.
        for (const auto& item : value) CheckValue(item, where, assets, problems);
    }
}

}  // namespace

void CheckSceneAssets(const Scene& scene, const std::string& file, const std::filesystem::path& assets,
                      const ComponentRegistry& registry, std::vector<std::string>& problems) {
    scene.Visit([&](GameObject& object) {
        for (const auto& component : object.components()) {
            const TypeInfo* type = registry.TypeOf(*component);
            // Without a registered type there is no field list to read, so the component is passed
            // over.
            if (!type) continue;
            for (const FieldInfo& field : type->fields)
                CheckValue(field.write(*component), file + ": " + object.Path() + " " + type->name + "." + field.name,
                           assets, problems);
        }
        return true;
    });
}

}  // namespace platform
