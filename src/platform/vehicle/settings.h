#pragma once
// The settings screens' switches, bound to toggles and buttons in scene data:
//   SettingsMenu.SetAmbientSound(bool), SettingsMenu.SetShaft(bool): "AmbientSound" and "Shaft"
//   as 3 for on and 0 for off; ControlSelection.SetControlType(int): "ControlType".
// The driving scene reads them when it starts.
#include "platform/runtime/registry.h"

namespace platform::vehicle {

class SettingsMenu : public Component {
public:
    static constexpr std::string_view TypeName = "SettingsMenu";
    static void Reflect(TypeBuilder<SettingsMenu>& type);

    void SetAmbientSound(bool on);
    void SetShaft(bool on);
};

class ControlSelection : public Component {
public:
    static constexpr std::string_view TypeName = "ControlSelection";
    static void Reflect(TypeBuilder<ControlSelection>& type);

    void SetControlType(int type);
};

}  // namespace platform::vehicle
