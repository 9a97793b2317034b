/*
 * Turns the settings screens' choices into integers in the preference store; the setters only
 * write, and applying a value is left to whoever reads its key.
 */
#include "platform/vehicle/settings.h"

#include "platform/prefs/preference_store.h"
#include "platform/render/quality.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/template_keys.h"

namespace platform::vehicle {

void SettingsMenu::Reflect(TypeBuilder<SettingsMenu>& type) {
    // Scene data binds to these strings, so renaming one breaks the bindings that use it.
    type.Operation("SetAmbientSound", &SettingsMenu::SetAmbientSound)
        .Operation("SetShaft", &SettingsMenu::SetShaft)
        .Operation("SetQuality", &SettingsMenu::SetQuality);
}

void SettingsMenu::Awake() {
    PreferenceStore& prefs = engine().prefs();
    // Tests for the key, not its value: a stored off also counts as a choice and survives later
    // launches.
    if (!prefs.HasKey(keys::AmbientSound)) SetAmbientSound(true);
}

void SettingsMenu::SetAmbientSound(bool on) { engine().prefs().SetInt(keys::AmbientSound, on ? keys::On : keys::Off); }

void SettingsMenu::SetShaft(bool on) { engine().prefs().SetInt(keys::Shaft, on ? keys::On : keys::Off); }

void SettingsMenu::SetQuality(int preset) {
    // The number goes through QualityFromStored first, so what is saved is the preset it yields.
    engine().prefs().SetInt(render::kQualityKey, static_cast<int>(render::QualityFromStored(preset)));
}

void ControlSelection::Reflect(TypeBuilder<ControlSelection>& type) {
    type.Operation("SetControlType", &ControlSelection::SetControlType);
}

void ControlSelection::SetControlType(int type) { engine().prefs().SetInt(keys::ControlType, type); }

}  // namespace platform::vehicle
