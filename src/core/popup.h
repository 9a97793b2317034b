#pragma once
// Pop-up windows and buttons: PopUp shows and hides its own object (channels
// and bindings call it), ExtendedButton can switch itself off when clicked or
// for a number of real-time seconds.
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro {

class PopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::PopUp";
    static void Reflect(platform::TypeBuilder<PopUp>& type);

    void EnablePopUp() { gameObject().SetActive(true); }
    void DisablePopUp() { gameObject().SetActive(false); }
};

class ExtendedButton : public platform::Button {
public:
    static constexpr std::string_view TypeName = "Kelvaro::ExtendedButton";
    static void Reflect(platform::TypeBuilder<ExtendedButton>& type);

    bool DisableOnClick = false;

    void Disable() { interactable = false; }
    // Non-interactable for `seconds` of real time, whatever the time scale.
    void DisableForSeconds(float seconds);

    void OnEnable() override;

private:
    platform::TimedRoutine DisableSeconds(float seconds);
};

// Buttons that ask for a pop-up to be shown or hidden.
class IShowPopUpButton {
public:
    virtual ~IShowPopUpButton() = default;
    virtual void ShowPopUp() = 0;
};

class IHidePopUpButton {
public:
    virtual ~IHidePopUpButton() = default;
    virtual void HidePopUp() = 0;
};

}  // namespace Kelvaro
