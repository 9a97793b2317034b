#pragma once
// The real garage, headless, with helpers for the windows under /Canvas/Windows.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "menu/garage_windows.h"
#include "support/test_support.h"

namespace test {

inline const std::string kWindows = "/Canvas/Windows";

struct WindowsGarage {
    explicit WindowsGarage(std::vector<std::string> prefs = {})
        : game({.scene = "Garage", .setPrefs = std::move(prefs)}) {}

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

    HeadlessGame game;
};

}  // namespace test
