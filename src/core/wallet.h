#pragma once
// The player's dollars: the one owner of the balance, kept in the preference store under
// "Dollars". It pays for purchases (CurrencyEvents.BuyOperation) and receives level
// rewards; nothing else writes the balance.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/callback.h"
#include "core/popup.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

// "$12,500"
std::string FormatDollars(int amount);

class DollarWallet : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::DollarWallet";
    static void Reflect(platform::TypeBuilder<DollarWallet>& type);

    static constexpr std::string_view DollarsKey = "Dollars";

    int Balance() const;
    // The dollars missing to pay `price`: 0 when the balance covers it.
    int Shortfall(int price) const;
    // Pays the reward of a won level by its stars (0 to 3): the first win of a level pays
    // `_levelRewards`, a replay the smaller `_replayRewards`. Returns the dollars paid.
    int PayLevelReward(int stars, bool firstWin = true);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Takes the price when the balance covers it; replies with the outcome.
    void TryBuy(std::int32_t price, Callback<void(bool)> reply);
    void Store(int balance);

    int _startingBalance = 0;          // the balance of a first run
    std::vector<int> _levelRewards;    // dollars by stars earned: 0, 1, 2, 3
    std::vector<int> _replayRewards;   // the same, for a level won before; none when empty
    platform::Ref<platform::Text> _label;
};

// Tells the player a purchase failed for want of dollars, and how many are missing (from the
// price the last confirmation asked about); hides itself after a while.
class NotEnoughDollarsNotice : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::NotEnoughDollarsNotice";
    static void Reflect(platform::TypeBuilder<NotEnoughDollarsNotice>& type);

    void Show();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::TimedRoutine HideLater();
    // Hears the confirmation requests only for their price; the dialog answers them.
    void NotePrice(std::int32_t price, Callback<void(bool)> reply);

    float _seconds = 2.0f;  // real time, so a paused game still clears it
    platform::Ref<DollarWallet> _wallet;
    platform::Ref<platform::Text> _label;
    std::int32_t _price = -1;  // none asked yet
};

}  // namespace Kelvaro::Menu
