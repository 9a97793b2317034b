/*
 * Turns the stored coin total into the special car and keeps the hint on its lock up to date. The
 * total is compared with the target once, in Start, while the hint is worked out again on each car
 * switch. The scene check works on placed coins instead of stored values, grouping them by the
 * index their flags are kept under. DestroyAfter stands apart and only times the removal of its
 * own object.
 */
#include "city/prize.h"

#include <algorithm>
#include <map>

#include "city/city.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "platform/prefs/preference_store.h"

namespace Kelvaro::City {

void CoinPrize::Reflect(platform::TypeBuilder<CoinPrize>& type) {
    type.Field("_carSelection", &CoinPrize::_carSelection).Field("_hint", &CoinPrize::_hint);
}

// A negative count is shown as 0, so a stored -3 reads "0/50".
std::string CoinPrize::HintText(int collected) {
    return "or collect " + std::to_string(CoinsToWin) + " coins in the city: " + std::to_string(std::max(collected, 0)) +
           "/" + std::to_string(CoinsToWin);
}

void CoinPrize::OnEnable() {
    Menu::MenuUIEvents::OnSwitchingCar.Subscribe(
        Callback<void(const Menu::CarData&)>::Bind<&CoinPrize::OnSwitchingCar>(this));
}

void CoinPrize::OnDisable() {
    Menu::MenuUIEvents::OnSwitchingCar.Unsubscribe(
        Callback<void(const Menu::CarData&)>::Bind<&CoinPrize::OnSwitchingCar>(this));
}

// The index is tested before IsBought so that -1 is never looked up. A total of 50 wins and 49
// does not; >= also accepts a total beyond the target. Refresh runs in either case, because the
// hint needs its first state before any car switch.
void CoinPrize::Start() {
    Menu::CarSelection* cars = _carSelection.get();
    const int special = SpecialCarIndex();
    // Unlocking shows the car, so only the visit that wins it turns the carousel to it.
    if (cars && special >= 0 && !cars->IsBought(special) &&
        engine().prefs().GetInt(PrefKeys::AllCoinCount, 0) >= CoinsToWin)
        cars->UnlockSpecialCar();
    Refresh();
}

// Gives -1 when no carousel is wired; callers take a negative index to mean there is no special
// car.
int CoinPrize::SpecialCarIndex() const {
    return _carSelection ? _carSelection->IndexOf(Menu::CarRole::Special) : -1;
}

// The text is rewritten even while the hint is hidden, so it holds the current count whenever it
// is shown.
void CoinPrize::Refresh() {
    const Menu::CarSelection* cars = _carSelection.get();
    const int special = SpecialCarIndex();
    const bool locked = cars && special >= 0 && cars->GetCarIndex() == special && !cars->IsBought(special);
    if (!_hint) return;
    _hint->gameObject().SetActive(locked);
    _hint->text = HintText(engine().prefs().GetInt(PrefKeys::AllCoinCount, 0));
}

void DestroyAfter::Reflect(platform::TypeBuilder<DestroyAfter>& type) { type.Field("_seconds", &DestroyAfter::_seconds); }

void DestroyAfter::Start() { StartRoutine(DestroyLater()); }

// _seconds is read once, when the wait begins; changing it later does not move the removal.
platform::TimedRoutine DestroyAfter::DestroyLater() {
    co_await platform::WaitForSeconds{static_cast<double>(_seconds)};
    engine().Destroy(gameObject());
}

// Only Type1 collectibles join the city coins here, since the other types store no flag. The map
// is ordered, so warnings come out by rising index: two coins with index 7 give one warning that
// lists both paths. A negative index is tested first and gets its own warning even when several
// coins share it.
void CheckCoinIndices(const platform::Scene& scene, std::vector<std::string>& warnings) {
    std::map<int, std::vector<std::string>> byIndex;
    scene.Visit([&](platform::GameObject& object) {
        for (const DestroyCoin* coin : object.GetComponents<DestroyCoin>()) byIndex[coin->MoneyIndex].push_back(object.Path());
        for (const SimpleCollectibleScript* item : object.GetComponents<SimpleCollectibleScript>())
            if (item->CollectibleType == SimpleCollectibleScript::CollectibleTypes::Type1)
                byIndex[item->MoneyIndex].push_back(object.Path());
        return true;
    });
    for (const auto& [index, paths] : byIndex) {
        std::string list;
        for (const std::string& path : paths) list += (list.empty() ? "" : ", ") + path;
        if (index < 0)
            warnings.push_back("coin MoneyIndex " + std::to_string(index) +
                               " is negative, so its pick-up is never kept: " + list);
        else if (paths.size() > 1)
            warnings.push_back("coins share MoneyIndex " + std::to_string(index) +
                               " (one flag covers them all, so the count can pass the coins there are): " + list);
    }
}

// Gathers the types of all three city headers; coins.cpp and traffic.cpp register nothing
// themselves.
void RegisterCityComponents(platform::ComponentRegistry& registry) {
    registry.Add<DestroyCoin>();
    registry.Add<SimpleCollectibleScript>();
    registry.Add<CounterCityCoin>();
    registry.Add<ArrowPointer>();
    registry.Add<EndTrigger>();
    registry.Add<CoinPrize>();
    registry.Add<DestroyAfter>();
    registry.Add<TrafficCar>();
    registry.AddSceneCheck(CheckCoinIndices);
}

}  // namespace Kelvaro::City
