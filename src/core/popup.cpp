/*
 * Registers these components with the engine's reflection and holds the parts that need a frame or
 * a wait. BackKey hides no window itself: it presses the button assigned to it, so what closing
 * means stays with that button's listeners. ExtendedButton works only on its own `interactable`
 * flag, at once or through a timed routine.
 */
#include "core/popup.h"

#include "platform/base/application.h"
#include "platform/input/input.h"

namespace Kelvaro {

void PopUp::Reflect(platform::TypeBuilder<PopUp>& type) {
    type.Operation("EnablePopUp", &PopUp::EnablePopUp).Operation("DisablePopUp", &PopUp::DisablePopUp);
}

void ExtendedButton::Reflect(platform::TypeBuilder<ExtendedButton>& type) {
    type.Base<platform::Button>()
        .Field("DisableOnClick", &ExtendedButton::DisableOnClick)
        .Operation("Disable", &ExtendedButton::Disable)
        .Operation("DisableForSeconds", &ExtendedButton::DisableForSeconds);
}

void ExtendedButton::OnEnable() {
    if (!engine().app().isPlaying()) return;
    // Never removed: each enabling adds one more copy, and the copies change nothing.
    if (DisableOnClick) AddListener([this] { Disable(); });
}

void ExtendedButton::DisableForSeconds(float seconds) { StartRoutine(DisableSeconds(seconds)); }

platform::TimedRoutine ExtendedButton::DisableSeconds(float seconds) {
    interactable = false;
    co_await platform::WaitForSecondsRealtime{seconds};
    interactable = true;
}

void BackTarget::Reflect(platform::StructBuilder<BackTarget>& type) {
    type.Field("Window", &BackTarget::Window).Field("Close", &BackTarget::Close);
}

void BackKey::Reflect(platform::TypeBuilder<BackKey>& type) {
    type.Field("_windows", &BackKey::_windows).Field("_otherwise", &BackKey::_otherwise);
}

void BackKey::Update() {
    const platform::Input* input = engine().subsystem<platform::Input>();
    // SDL names Android's back key "AC Back".
    if (!input || !(input->GetKeyDown("escape") || input->GetKeyDown("ac back"))) return;
    for (const BackTarget& target : _windows) {
        // A window counts as shown only when its parents are active too; an empty reference is
        // passed over.
        if (!target.Window || !target.Window->activeInHierarchy()) continue;
        if (platform::Button* close = target.Close.get()) close->Press();
        // One key press stops at the first shown window; going on would also press buttons of
        // later windows, or `_otherwise`.
        return;
    }
    if (platform::Button* otherwise = _otherwise.get(); otherwise && otherwise->gameObject().activeInHierarchy())
        otherwise->Press();
}

}  // namespace Kelvaro
