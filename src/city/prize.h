#pragma once
// The prize of the city's coins, on the garage side: once the stored total reaches every coin
// of the city, the special car (the carousel's last) is unlocked the next time the garage
// opens; until then its lock says what it takes, with the count so far, beside its price. Also the scene check
// that warns of coins sharing one index, which would make the full count unreachable.
#include <string>
#include <string_view>
#include <vector>

#include "core/car_selection.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::City {

class CoinPrize : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::City::CoinPrize";
    static void Reflect(platform::TypeBuilder<CoinPrize>& type);

    // As many as the city's coin counter counts to.
    static constexpr int CoinsToWin = 50;

    // What the special car's lock says, e.g. "or collect 50 coins in the city: 12/50".
    static std::string HintText(int collected);

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void Refresh();
    void OnSwitchingCar(const Menu::CarData&) { Refresh(); }
    int SpecialCarIndex() const;

    platform::Ref<Menu::CarSelection> _carSelection;
    // Shown on the lock while the special car is on show and not owned.
    platform::Ref<platform::Text> _hint;
};

// Removes its object a while after it was made: for pick-up effects that outlive their coin.
class DestroyAfter : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::City::DestroyAfter";
    static void Reflect(platform::TypeBuilder<DestroyAfter>& type);

    void Start() override;

private:
    platform::TimedRoutine DestroyLater();

    float _seconds = 1.0f;
};

// Warnings for coins (either kind) that share a MoneyIndex or have a negative one.
void CheckCoinIndices(const platform::Scene& scene, std::vector<std::string>& warnings);

}  // namespace Kelvaro::City
