#pragma once
// The settings screens' switches, bound to toggles and buttons in scene data:
//   SettingsMenu.SetAmbientSound(bool), SettingsMenu.SetShaft(bool): "AmbientSound" and "Shaft"
//   as 3 for on and 0 for off; SettingsMenu.SetQuality(int): the quality preset (render/quality.h);
//   ControlSelection.SetControlType(int): "ControlType".
// The driving scene reads them when it starts. On the first launch, when nothing is stored yet,
// the settings store their own default: the ambient sound on, so a first drive is not silent.
#include "platform/runtime/registry.h"

namespace platform::vehicle {

class SettingsMenu : public Component {
public:
    static constexpr std::string_view TypeName = "SettingsMenu";
    static void Reflect(TypeBuilder<SettingsMenu>& type);

    void SetAmbientSound(bool on);
    void SetShaft(bool on);
    // Low 0, Medium 1, High 2, Auto 3; drawn from the next frame on.
    void SetQuality(int preset);

    void Awake() override;
};

class ControlSelection : public Component {
public:
    static constexpr std::string_view TypeName = "ControlSelection";
    static void Reflect(TypeBuilder<ControlSelection>& type);

    void SetControlType(int type);
};

}  // namespace platform::vehicle
