#include "core/popup.h"

#include "platform/base/application.h"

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

}  // namespace Kelvaro
