/*
 * Shows one purchase question at a time and passes the answer to whoever asked. Ask closes any
 * open question, keeps the new reply, fills in the texts and opens the window; Confirm and Cancel
 * both end in Answer, which closes it and calls the reply. The wallet is only read here, never
 * charged.
 */
#include "menu/purchase_dialog.h"

#include <utility>

#include "core/car_data.h"
#include "core/events.h"
#include "core/car_selection.h"
#include "core/wallet.h"

namespace Kelvaro::Menu {
namespace {

using Question = Callback<void(std::int32_t, Callback<void(bool)>)>;

}  // namespace

void PurchaseDialog::Reflect(platform::TypeBuilder<PurchaseDialog>& type) {
    type.Base<PopUp>()
        .Field("_carSelection", &PurchaseDialog::_carSelection)
        .Field("_title", &PurchaseDialog::_title)
        .Field("_price", &PurchaseDialog::_price)
        .Field("_wallet", &PurchaseDialog::_wallet)
        .Field("_balance", &PurchaseDialog::_balance)
        .Field("_enoughColor", &PurchaseDialog::_enoughColor)
        .Field("_shortColor", &PurchaseDialog::_shortColor)
        .Operation("Confirm", &PurchaseDialog::Confirm)
        .Operation("Cancel", &PurchaseDialog::Cancel);
}

// Subscribed from Awake to OnDestroy, not by enabled time, so that a disabled dialog can still be
// asked.
void PurchaseDialog::Awake() { MenuUIEvents::OnPurchaseConfirmation.Subscribe(Question::Bind<&PurchaseDialog::Ask>(this)); }

void PurchaseDialog::Start() { DisablePopUp(); }

void PurchaseDialog::OnDestroy() {
    MenuUIEvents::OnPurchaseConfirmation.Unsubscribe(Question::Bind<&PurchaseDialog::Ask>(this));
}

void PurchaseDialog::Ask(std::int32_t price, Callback<void(bool)> reply) {
    // A new question closes the one still open: that one was not confirmed.
    Answer(false);
    // Kept only after the old question is answered; stored earlier, the new reply would itself be
    // called with false.
    _reply = std::move(reply);
    const CarData* car = _carSelection ? _carSelection->CurrentCar() : nullptr;
    if (_title) _title->text = car && !car->Name.empty() ? "Buy the " + car->Name + "?" : "Buy this car?";
    if (_price) _price->text = FormatDollars(price);
    const DollarWallet* wallet = _wallet.get();
    if (platform::Text* balance = _balance.get(); balance && wallet) {
        // Before the answer: whether the purchase would go through.
        const int missing = wallet->Shortfall(price);
        const std::string have = "You have " + FormatDollars(wallet->Balance());
        // With a balance of 800, a price of 500 and no shortfall, the text ends with 300 left
        // after.
        balance->text = missing > 0 ? have + ": " + FormatDollars(missing) + " short"
                                    : have + ": " + FormatDollars(wallet->Balance() - price) + " left after";
        balance->color = missing > 0 ? _shortColor : _enoughColor;
    }
    EnablePopUp();
}

void PurchaseDialog::Answer(bool confirmed) {
    // Closed before the reply runs, because a reply that asks again reopens the window and a later
    // close would hide that new question. A second answer finds no reply and calls nothing.
    DisablePopUp();
    // Taken out first: the reply may ask again.
    if (const Callback<void(bool)> reply = std::exchange(_reply, {})) reply(confirmed);
}

}  // namespace Kelvaro::Menu
