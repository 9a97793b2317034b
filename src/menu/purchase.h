#pragma once
// Buying a car that is not owned: the purchase buttons (dollars after a confirmation, or
// free after a rewarded video) and the lock overlay that follows the carousel's ownership
// news.
#include <string_view>

#include "platform/runtime/engine.h"
#include "platform/runtime/wired_event.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

class CarSelection;

// A purchase button in general. A click asks for a confirmation of the price; a confirmed
// purchase goes to the currency owner, whose answer fires one of the two events. The grant
// itself (Buy) runs when the currency owner announces a successful dollar payment, or right
// after a rewarded video. Needs a Button on its object.
class BuyButton : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::BuyButton";
    static void Reflect(platform::TypeBuilder<BuyButton>& type);

    // The grant without payment that follows a watched rewarded video.
    virtual void RewardedBuy() { _purchaseSuccessful.Invoke(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void Buy() {}
    virtual int GetPrice() const = 0;

    platform::WiredEvent _purchaseSuccessful;
    platform::WiredEvent _purchaseFailed;

private:
    void RequestConfirmation();
    void ConfirmationResult(bool confirmed);
    void TryBuy();
    void PurchaseResult(bool paid);
};

// Buys the car on show in the carousel, at its catalogue price.
class BuyCarButton : public BuyButton {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::BuyCarButton";
    static void Reflect(platform::TypeBuilder<BuyCarButton>& type);

    static constexpr std::string_view BoughtKey = "BoughtCar";

    void RewardedBuy() override;

protected:
    void Buy() override;
    int GetPrice() const override;

private:
    platform::Ref<CarSelection> _carSelection;
};

}  // namespace Kelvaro::Menu

// The lock overlay over a car that is not owned: shown and blocking input while such a car
// is on show, invisible and letting input through otherwise. Needs a CanvasGroup on its object.
class Lock : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Lock";
    static void Reflect(platform::TypeBuilder<Lock>& type);

    static constexpr int Visible = 1;
    static constexpr int Invisible = 0;

    void Activate();
    void Disable();
    void ActivateSpecialCar();
    void DisableSpecialCar();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(bool visible);

    platform::WiredEvent _specialCarActivated;
    platform::WiredEvent _specialCarDeactivated;
    platform::CanvasGroup* _canvasGroup = nullptr;
};
