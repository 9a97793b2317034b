/*
 * Keeps the balance in the preference store and announces what happens to it. A purchase request
 * arrives over the BuyOperation channel, is checked against the stored balance, and is answered
 * through the caller's reply before the result channels are told. When dollars are lacking, the
 * deficient channel wakes the notice, which works out the missing sum from the last price it heard
 * and from the wallet. The price therefore has to be noted before the purchase is refused.
 */
#include "core/wallet.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/events.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::Menu {
namespace {

using Listener = Callback<void()>;
using PurchaseListener = Callback<void(std::int32_t, Callback<void(bool)>)>;

}  // namespace

std::string FormatDollars(int amount) {
    // Widened before taking the absolute value, because the lowest int has no positive counterpart
    // in int.
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(amount)));
    std::string text = amount < 0 ? "-$" : "$";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: for 12500 that is at i = 2,
        // with 3 left, giving "$12,500".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

void DollarWallet::Reflect(platform::TypeBuilder<DollarWallet>& type) {
    type.Field("_startingBalance", &DollarWallet::_startingBalance)
        .Field("_levelRewards", &DollarWallet::_levelRewards)
        .Field("_replayRewards", &DollarWallet::_replayRewards)
        .Field("_label", &DollarWallet::_label);
}

void DollarWallet::Awake() {
    auto& prefs = engine().prefs();
    // The test is for the key, not for a zero balance, so a player who has spent everything is not
    // given the starting sum again.
    if (!prefs.HasKey(DollarsKey)) prefs.SetInt(DollarsKey, _startingBalance);
    if (_label) _label->text = FormatDollars(Balance());
}

void DollarWallet::OnEnable() {
    CurrencyEvents::BuyOperation.Subscribe(PurchaseListener::Bind<&DollarWallet::TryBuy>(this));
}

void DollarWallet::OnDisable() {
    CurrencyEvents::BuyOperation.Unsubscribe(PurchaseListener::Bind<&DollarWallet::TryBuy>(this));
}

int DollarWallet::Balance() const { return engine().prefs().GetInt(DollarsKey, 0); }

int DollarWallet::Shortfall(int price) const {
    // 500 asked with 120 in hand gives 380. The subtraction is done in long long, so a far
    // negative price cannot overflow; it ends as 0.
    return static_cast<int>(std::max<long long>(static_cast<long long>(price) - Balance(), 0));
}

void DollarWallet::TryBuy(std::int32_t price, Callback<void(bool)> reply) {
    const int balance = Balance();
    // A price equal to the balance passes and leaves 0. A negative price would add dollars, so it
    // is refused, without the deficient event.
    if (price < 0 || price > balance) {
        if (reply) reply(false);
        if (price >= 0) CurrencyEvents::SendDollarsDeficient();
        return;
    }
    // Stored before anyone is told, so a listener that reads the balance already sees the price
    // taken off.
    Store(balance - price);
    if (reply) reply(true);
    CurrencyEvents::SendDollarsSuccesfull();
    CurrencyEvents::SendDollarsChanged(Balance());
}

int DollarWallet::PayLevelReward(int stars, bool firstWin) {
    const std::vector<int>& rewards = firstWin ? _levelRewards : _replayRewards;
    if (rewards.empty()) return 0;
    // The slot is held inside the list: with only two entries, three stars pay the last one, slot
    // 1.
    const auto slot = static_cast<std::size_t>(std::clamp(stars, 0, static_cast<int>(rewards.size()) - 1));
    const int reward = std::max(rewards[slot], 0);
    // A long career must not wrap the balance round to a debt.
    const long long sum = static_cast<long long>(Balance()) + reward;
    Store(static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max())));
    CurrencyEvents::SendDollarsAdded(reward);
    CurrencyEvents::SendDollarsChanged(Balance());
    return reward;
}

void DollarWallet::Store(int balance) {
    engine().prefs().SetInt(DollarsKey, balance);
    if (_label) _label->text = FormatDollars(balance);
}

void NotEnoughDollarsNotice::Reflect(platform::TypeBuilder<NotEnoughDollarsNotice>& type) {
    type.Base<PopUp>()
        .Field("_seconds", &NotEnoughDollarsNotice::_seconds)
        .Field("_wallet", &NotEnoughDollarsNotice::_wallet)
        .Field("_label", &NotEnoughDollarsNotice::_label)
        .Operation("Show", &NotEnoughDollarsNotice::Show);
}

// Subscribed here and released in OnDestroy, not on enable and disable: the notice is hidden most
// of the time and must still hear the events that show it.
void NotEnoughDollarsNotice::Awake() {
    CurrencyEvents::OnDollarsDeficient.Subscribe(Listener::Bind<&NotEnoughDollarsNotice::Show>(this));
    MenuUIEvents::OnPurchaseConfirmation.Subscribe(PurchaseListener::Bind<&NotEnoughDollarsNotice::NotePrice>(this));
}

void NotEnoughDollarsNotice::NotePrice(std::int32_t price, Callback<void(bool)>) { _price = price; }

void NotEnoughDollarsNotice::Start() { DisablePopUp(); }

void NotEnoughDollarsNotice::OnDestroy() {
    CurrencyEvents::OnDollarsDeficient.Unsubscribe(Listener::Bind<&NotEnoughDollarsNotice::Show>(this));
    MenuUIEvents::OnPurchaseConfirmation.Unsubscribe(PurchaseListener::Bind<&NotEnoughDollarsNotice::NotePrice>(this));
}

void NotEnoughDollarsNotice::Show() {
    if (const DollarWallet* wallet = _wallet.get(); wallet && _label && _price >= 0)
        _label->text = "Not enough dollars: " + FormatDollars(wallet->Shortfall(_price)) + " short";
    EnablePopUp();
    // Drops the countdown of an earlier showing, which would otherwise hide this one too soon.
    StopAllRoutines();
    StartRoutine(HideLater());
}

platform::TimedRoutine NotEnoughDollarsNotice::HideLater() {
    co_await platform::WaitForSecondsRealtime{_seconds};
    DisablePopUp();
}

}  // namespace Kelvaro::Menu
