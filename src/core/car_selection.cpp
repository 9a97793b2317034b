/*
 * Awake builds the instances and shows the stored car by itself; after that each change of car,
 * from browsing, UpdateIndex or an unlock, goes through SetCarIndex, which settles the index,
 * announces the car and its ownership, stores the index and swaps the visible instance. _carsData,
 * _instances and DefaultCarBodyPositions run in parallel, so one index serves all three. Ownership
 * is kept in the preferences per catalogue position, not per name: reordering the catalogue hands
 * the marks to other cars. The labels only listen for the switch and redraw.
 */
#include "core/car_selection.h"

#include <algorithm>

#include "core/events.h"
#include "core/pref_keys.h"
#include "core/wallet.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/prefs/preference_store.h"
#include "platform/vehicle/engine_sound.h"
#include "platform/vehicle/vehicle_controller.h"

namespace Kelvaro::Menu {

void CarSelection::Reflect(platform::TypeBuilder<CarSelection>& type) {
    type.Field("_carsTransform", &CarSelection::_carsTransform)
        .Field("_carsData", &CarSelection::_carsData)
        .Operation("SelectLeft", &CarSelection::SelectLeft)
        .Operation("SelectRight", &CarSelection::SelectRight)
        .Operation("UpdateIndex", &CarSelection::UpdateIndex)
        .Operation("UnlockOfferCar", &CarSelection::UnlockOfferCar)
        .Operation("UnlockSpecialCar", &CarSelection::UnlockSpecialCar);
}

void CarSelection::Awake() {
    auto& prefs = engine().prefs();
    // Written at every creation, so entry 0 counts as owned even with an empty preference store.
    prefs.SetInt(PrefKeys::Indexed(BoughtKey, 0), 1);
    if (prefs.HasKey(CarIndexKey)) {
        _carIndex = prefs.GetInt(CarIndexKey);
    } else {
        _carIndex = 0;
        prefs.SetInt(CarIndexKey, 0);
    }

    platform::Transform* parent = _carsTransform ? &_carsTransform->transform() : &transform();
    for (std::size_t i = 0; i < _carsData.size(); ++i) {
        const CarData& data = _carsData[i];
        // An entry without a template still takes its place, so indices stay those of the driving scene.
        platform::GameObject& car = data.Prefab ? engine().Instantiate(*data.Prefab, parent)
                                                : engine().CreateObject("Car" + std::to_string(i), parent);
        car.transform().SetPosition(parent->position());
        const platform::Transform& root = car.transform();
        // Child 2 exists only from three children up. A car with fewer adds a zero vector, which
        // keeps this list in step with the catalogue.
        DefaultCarBodyPositions.push_back(root.childCount() > 2 ? root.GetChild(2).localPosition() : platform::Vec3{0.0f});
        car.SetActive(false);
        StandOnShow(car);
        _instances.emplace_back(&car);
    }
    // Five cars give 4. None gives -1, and the return below then skips the announcement and
    // OnCarsLoaded.
    _maxCarIndex = static_cast<int>(_instances.size()) - 1;
    if (_instances.empty()) return;

    // A catalogue that shrank since the index was stored: show the first car rather than nothing.
    if (_carIndex < 0 || _carIndex > _maxCarIndex) {
        _carIndex = 0;
        prefs.SetInt(CarIndexKey, 0);
    }
    _instances[static_cast<std::size_t>(_carIndex)]->SetActive(true);
    prefs.SetInt(PrefKeys::CarID, _carIndex);
    MenuUIEvents::SendOnSwitchingCar(_carsData[static_cast<std::size_t>(_carIndex)]);
    OnCarsLoaded.Send();
}

void CarSelection::StandOnShow(platform::GameObject& car) {
    if (auto* sound = car.GetComponent<platform::vehicle::EngineSound>()) sound->SetEnabled(false);
    // Garage cars are on show, not on a road: no body falls through the showroom floor or
    // fights the turntable.
    if (auto* controller = car.GetComponent<platform::vehicle::VehicleController>()) controller->SetEnabled(false);
    if (auto* body = car.GetComponent<platform::Rigidbody>()) body->SetEnabled(false);
}

void CarSelection::Start() {
    // Creation says nothing of ownership, which suits the owned car the lock and the play button
    // start with. A car left on show unowned must not come back unlocked and playable, so say it
    // once every listener has had its first frame.
    if (!_instances.empty() && !IsBought(_carIndex)) StartRoutine(AnnounceOwnershipAtEndOfFrame());
}

platform::TimedRoutine CarSelection::AnnounceOwnershipAtEndOfFrame() {
    co_await platform::EndOfFrame{};
    // Ownership is read when the routine resumes, so a car switched or unlocked during the first
    // frame is announced as it stands by then.
    SendOwnership();
}

void CarSelection::SetCarIndex(int value, bool save) {
    if (_instances.empty()) return;
    // With five cars, SelectRight from 4 passes 5 and lands on 0, and SelectLeft from 0 passes -1
    // and lands on 4. This is no modulo: 7 also gives 0, not 2.
    if (value > _maxCarIndex) _carIndex = 0;
    else if (value < 0) _carIndex = _maxCarIndex;
    else _carIndex = value;

    MenuUIEvents::SendOnSwitchingCar(_carsData[static_cast<std::size_t>(_carIndex)]);
    SendOwnership();
    // Without `save`, CarIndex keeps the last saved car, which UpdateIndex can bring back, while
    // CarID follows the car on show either way.
    if (save) engine().prefs().SetInt(CarIndexKey, _carIndex);
    engine().prefs().SetInt(PrefKeys::CarID, _carIndex);
    ShowOnly(_carIndex);
}

void CarSelection::SendOwnership() {
    const bool bought = IsBought(_carIndex);
    // Sent for owned and unowned cars alike; exactly one of the two sends below follows it.
    MenuUIEvents::SendOnEndChoosingSpecialCar();
    if (bought) MenuUIEvents::SendOnEndChoosingCar();
    else MenuUIEvents::SendOnChoosingCar();
}

void CarSelection::UpdateIndex() { SetCarIndex(engine().prefs().GetInt(CarIndexKey, 0), true); }

// The -1 that IndexOf gives for a role nobody has ends here. The mark is stored before SetCarIndex
// because that call reads it back through IsBought; the other way round the new car would be
// announced as unowned.
void CarSelection::Unlock(int index) {
    if (index < 0) return;
    engine().prefs().SetInt(PrefKeys::Indexed(BoughtKey, index), 1);
    SetCarIndex(index, true);
}

// Does no range check: the index must already be wrapped, as SetCarIndex does after ruling out an
// empty catalogue.
void CarSelection::ShowOnly(int index) {
    for (const auto& car : _instances)
        if (car) car->SetActive(false);
    if (auto& shown = _instances[static_cast<std::size_t>(index)]) shown->SetActive(true);
}

const CarData* CarSelection::CurrentCar() const {
    // With an empty catalogue Awake returns before correcting a stored index, so _carIndex may
    // match no entry.
    if (_carIndex < 0 || static_cast<std::size_t>(_carIndex) >= _carsData.size()) return nullptr;
    return &_carsData[static_cast<std::size_t>(_carIndex)];
}

int CarSelection::IndexOf(CarRole role) const {
    const auto found = std::find_if(_carsData.begin(), _carsData.end(), [role](const CarData& c) { return c.Role == role; });
    return found == _carsData.end() ? -1 : static_cast<int>(found - _carsData.begin());
}

bool CarSelection::IsBought(int index) const {
    // A missing mark reads as 0, hence not owned.
    return index >= 0 && engine().prefs().GetInt(PrefKeys::Indexed(BoughtKey, index), 0) == 1;
}

void CarInfoLabels::Reflect(platform::TypeBuilder<CarInfoLabels>& type) {
    type.Field("_carSelection", &CarInfoLabels::_carSelection)
        .Field("_name", &CarInfoLabels::_name)
        .Field("_price", &CarInfoLabels::_price);
}

void CarInfoLabels::OnEnable() {
    MenuUIEvents::OnSwitchingCar.Subscribe(Callback<void(const CarData&)>::Bind<&CarInfoLabels::Show>(this));
}

// The callback made here equals the one from OnEnable, as target and operation match, so no handle
// has to be kept.
void CarInfoLabels::OnDisable() {
    MenuUIEvents::OnSwitchingCar.Unsubscribe(Callback<void(const CarData&)>::Bind<&CarInfoLabels::Show>(this));
}

void CarInfoLabels::Start() {
    // The carousel may have announced its first car before this label listened.
    if (const CarData* car = _carSelection ? _carSelection->CurrentCar() : nullptr) Show(*car);
}

void CarInfoLabels::Show(const CarData& car) {
    if (_name) _name->text = car.Name;
    if (_price) _price->text = FormatDollars(car.Price);
}

}  // namespace Kelvaro::Menu
