#pragma once
// The purchase confirmation: a window that answers MenuUIEvents.OnPurchaseConfirmation. It
// shows the car on show, the price asked and, against the wallet, what would be left or how
// much is missing, and replies true on confirm, false on cancel.
#include <cstdint>
#include <string_view>

#include "core/callback.h"
#include "core/popup.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

class CarSelection;
class DollarWallet;

class PurchaseDialog : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::PurchaseDialog";
    static void Reflect(platform::TypeBuilder<PurchaseDialog>& type);

    void Ask(std::int32_t price, Callback<void(bool)> reply);
    void Confirm() { Answer(true); }
    void Cancel() { Answer(false); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Answer(bool confirmed);

    platform::Ref<CarSelection> _carSelection;
    platform::Ref<platform::Text> _title;
    platform::Ref<platform::Text> _price;
    platform::Ref<DollarWallet> _wallet;
    platform::Ref<platform::Text> _balance;  // the wallet against the price
    platform::Color _enoughColor{0.55f, 0.91f, 0.6f, 1.0f};
    platform::Color _shortColor{1.0f, 0.42f, 0.42f, 1.0f};
    Callback<void(bool)> _reply;  // the question open now, if any
};

}  // namespace Kelvaro::Menu
