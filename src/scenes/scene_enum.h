#pragma once
// The scenes of the game by name. An enumerator's name is both the scene that is
// loaded for it and the play mode stored under "CurrentScene".
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvaro::Scenes {

enum class SceneEnum : std::int32_t { Garage = 0, Levels = 1, City = 2 };

constexpr std::string_view SceneName(SceneEnum scene) {
    switch (scene) {
        case SceneEnum::Garage: return "Garage";
        case SceneEnum::Levels: return "Levels";
        case SceneEnum::City: return "City";
    }
    return "Garage";
}

constexpr std::optional<SceneEnum> ParseSceneEnum(std::string_view name) {
    for (SceneEnum s : {SceneEnum::Garage, SceneEnum::Levels, SceneEnum::City})
        if (SceneName(s) == name) return s;
    return std::nullopt;
}

}  // namespace Kelvaro::Scenes
