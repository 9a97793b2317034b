#pragma once
// The garage carousel: one hidden instance of every catalogue car under a common parent,
// the remembered car on show, browsing that wraps at both ends, and the news of whether
// the car on show is owned. The index of the car on show is stored under "CarIndex"; the
// driving scene places the car with that index. It is also stored under "CarID", the car
// whose paint the colour picker chooses.
#include <string_view>
#include <vector>

#include "core/car_data.h"
#include "core/event_channel.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

class CarSelection : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::CarSelection";
    static void Reflect(platform::TypeBuilder<CarSelection>& type);

    static constexpr std::string_view CarIndexKey = "CarIndex";
    static constexpr std::string_view BoughtKey = "BoughtCar";

    using CarsLoaded = Callback<void()>;

    std::vector<CarData> _carsData;
    // Local position of each instance's child 2 right after it was created.
    std::vector<platform::Vec3> DefaultCarBodyPositions;
    // Raised once, at the end of creation.
    EventChannel<> OnCarsLoaded;

    void SelectLeft() { SetCarIndex(_carIndex - 1, true); }
    void SelectRight() { SetCarIndex(_carIndex + 1, true); }
    // Shows the car at `value`, wrapped into the catalogue, and says whether it is owned.
    void SetCarIndex(int value, bool save);
    void UpdateIndex();
    void UnlockOfferCar() { Unlock(IndexOf(CarRole::Offer)); }
    void UnlockSpecialCar() { Unlock(IndexOf(CarRole::Special)); }
    // The first catalogue entry with that role; -1 when none has it.
    int IndexOf(CarRole role) const;

    int GetCarIndex() const { return _carIndex; }
    // The catalogue entry on show; null with an empty catalogue.
    const CarData* CurrentCar() const;
    bool IsBought(int index) const;
    // The created instances, in catalogue order.
    const std::vector<platform::Ref<platform::GameObject>>& Instances() const { return _instances; }

    void Awake() override;
    void Start() override;

private:
    void Unlock(int index);
    // Silent and out of the physics world.
    static void StandOnShow(platform::GameObject& car);
    void ShowOnly(int index);
    void SendOwnership();
    platform::TimedRoutine AnnounceOwnershipAtEndOfFrame();

    platform::Ref<platform::GameObject> _carsTransform;
    std::vector<platform::Ref<platform::GameObject>> _instances;
    int _carIndex = 0;
    int _maxCarIndex = -1;
};

// The name of the car on show and its price.
class CarInfoLabels : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::CarInfoLabels";
    static void Reflect(platform::TypeBuilder<CarInfoLabels>& type);

    void Show(const CarData& car);

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    platform::Ref<CarSelection> _carSelection;
    platform::Ref<platform::Text> _name;
    platform::Ref<platform::Text> _price;
};

}  // namespace Kelvaro::Menu
