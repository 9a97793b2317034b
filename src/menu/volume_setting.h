#pragma once
// VolumeSetting: a settings row's volume, stored as a float 0..1 under `_key` ("MusicVolume",
// "EffectsVolume", which the sound reads every frame), chosen in a few steps by the row's
// buttons (SetLevel 0..3: off, low, medium, full) and shown by the row's ChoiceMarks, whose
// `_source` is the object carrying this.
#include <string>

#include "menu/window_state.h"

namespace Kelvaro::Menu {

class VolumeSetting : public platform::Component, public StoredChoice {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::VolumeSetting";
    static void Reflect(platform::TypeBuilder<VolumeSetting>& type);

    // The volume of each level; the steps even out to the ear rather than to the number.
    static constexpr float kLevels[] = {0.0f, 0.35f, 0.65f, 1.0f};

    void SetLevel(int level);
    // The level nearest the stored volume (full when none is stored).
    int StoredValue() override;

private:
    std::string _key;
};

}  // namespace Kelvaro::Menu
