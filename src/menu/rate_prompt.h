#pragma once
// The rate prompt: stars that report their number, the rate button that keeps the
// latest one, the pop-up that decides at creation whether to stay, and the link
// button that opens the store page.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

// One selectable star; which stars light up is decided by the bindings of scene data.
class Star : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::Star";
    static void Reflect(platform::TypeBuilder<Star>& type);

    void SetDefaultState();
    void SetActiveState();
    // Sends this star's number on MenuUIEvents.OnStarChanged.
    void SendNumber();

    void Start() override;

private:
    std::string _defaultStar;
    std::string _activeStar;
    int _starNumber = 0;
    platform::Ref<platform::Image> _image;
};

// Keeps the star number chosen last.
class RateButton : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::RateButton";

    int stars() const { return _stars; }

    void Start() override;
    void OnDestroy() override;

private:
    void SetStars(std::int32_t stars);

    int _stars = 0;
};

// Offered after a good moment, never on the first launch: when the garage opens from the
// chosen number of returns on (the first visit after start does not count as one) and the
// last career level played was won with enough stars. Once the player rated or dismissed it
// (Answered, bound to its buttons), "countlounch" is set and it hides itself on creation for
// good; the garage's main button still opens it. With no rule set in scene data it stays as
// scene data placed it. It gives the garage its main button back whenever it goes away.
class RatePopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::RatePopUp";
    static void Reflect(platform::TypeBuilder<RatePopUp>& type);

    int lounch = 0;  // "countlounch" as read on creation
    platform::Ref<platform::GameObject> GarageMainButton;

    // The player rated or closed the prompt: it is not offered again.
    void Answered();

    void Awake() override;
    void OnDisable() override;

private:
    bool GoodMoment() const;

    int _offerFromGarageReturns = 0;  // "IsFirstLaunch" at least this; 0: no rule
    int _offerAfterStars = 0;         // stars of the last career level played; 0: no rule
};

// Opens a configured link, or this application's page in the store app.
class LinkButton : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::LinkButton";
    static void Reflect(platform::TypeBuilder<LinkButton>& type);

    static constexpr std::string_view StorePagePrefix = "market://details?id=";

    void Open();
    void OpenRatePage();

private:
    std::string _link;
};

void RegisterRatePromptComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Menu
