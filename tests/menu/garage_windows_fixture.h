#pragma once
// A headless garage holding the windows of tests/fixtures/garage_windows/windows.json under
// /Canvas/Windows, where the real garage keeps them: the fixture's minimal garage (loader,
// scene transition, canvas) with the windows put in place in a temporary copy.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "menu/garage_windows.h"
#include "support/test_support.h"

namespace test {

inline const std::string kWindows = "/Canvas/Windows";

class WindowsAssets {
public:
    WindowsAssets() {
        const std::filesystem::path fixture = FixturesDir() / "garage_windows";
        std::filesystem::copy(fixture, _dir.path(), std::filesystem::copy_options::recursive);
        nlohmann::json garage = nlohmann::json::parse(ReadFile(fixture / "scenes" / "Garage.json"));
        for (auto& root : garage["objects"])
            if (root.value("name", "") == "Canvas")
                for (auto& child : root["children"])
                    if (child.value("name", "") == "Windows") child["children"] = nlohmann::json::parse(ReadFile(fixture / "windows.json"));
        WriteFile(_dir / "scenes/Garage.json", garage.dump(1));
    }
    const std::filesystem::path& path() const { return _dir.path(); }

private:
    TempDir _dir;
};

struct WindowsGarage {
    explicit WindowsGarage(std::vector<std::string> prefs = {})
        : game({.assets = assets.path(),
                .scene = "Garage",
                .setPrefs = std::move(prefs),
                .registerExtra = Kelvaro::Menu::RegisterGarageWindowComponents}) {}

    // `path` below /Canvas/Windows.
    platform::GameObject* Object(const std::string& path) { return game.Object(kWindows + path); }
    template <class T>
    T* Get(const std::string& path) {
        return game.Get<T>(kWindows + path);
    }
    bool Active(const std::string& path) {
        platform::GameObject* o = Object(path);
        return o && o->activeInHierarchy();
    }
    // Presses a button as a tap would; false when it was not there to take it.
    bool Press(const std::string& path) {
        auto* button = Get<platform::Button>(path);
        return button && button->Press();
    }

    WindowsAssets assets;
    HeadlessGame game;
};

}  // namespace test
