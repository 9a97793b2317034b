#pragma once
// Pop-up windows and buttons: PopUp shows and hides its own object (channels
// and bindings call it), ExtendedButton can switch itself off when clicked or
// for a number of real-time seconds, BackKey closes the open window from the
// keyboard's Escape or a phone's back key.
#include <vector>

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

// A window the back key answers, and the button that closes it; without a button the
// window takes the key and does nothing with it (a result that must be answered).
struct BackTarget {
    static void Reflect(platform::StructBuilder<BackTarget>& type);
    platform::Ref<platform::GameObject> Window;
    platform::Ref<platform::Button> Close;
};

// Escape, or a phone's back key, presses the close button of the first shown window of
// `_windows` (list the topmost first); with none shown it presses `_otherwise`, if set
// (the city's pause button). A full-screen ad takes the key while it is up.
class BackKey : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::BackKey";
    static void Reflect(platform::TypeBuilder<BackKey>& type);

    void Update() override;

private:
    std::vector<BackTarget> _windows;
    platform::Ref<platform::Button> _otherwise;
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
