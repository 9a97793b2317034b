#pragma once
// The city's coins, collectibles, coin counter, arrow marker and exit trigger. A coin is
// collected by the car (the object tagged "Player") driving through its trigger; its flag
// ("Num" + MoneyIndex) and the running total ("AllCoinCount") are stored at once, and a coin
// whose flag is 1 removes itself on its first frame, so it never comes back.
#include <optional>
#include <string>
#include <string_view>

#include "core/pref_keys.h"
#include "platform/animation/animator.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/templates.h"
#include "platform/ui/ui.h"

// What both kinds of coin keep: their index, their flag once taken, the total right after their
// pick-up and the coin icon that flashes for it.
class CityCoin : public platform::Component {
public:
    static constexpr std::string_view Num = Kelvaro::PrefKeys::Num;

    int CoinStatus = 0;
    int MoneyIndex = 0;
    platform::Ref<platform::GameObject> CoinAnim;

protected:
    // Removes the coin when its flag says an earlier visit collected it.
    void RemoveIfCollectedBefore();
    // Stores the coin's flag and one more in the total.
    void StorePickUp();

    int CoinCount = 0;
    platform::Animator* anim = nullptr;
};

// A city coin: spins 5 degrees a frame and plays the coin icon's "CoinAnimation" when taken.
// Needs a trigger collider on its object.
class DestroyCoin : public CityCoin {
public:
    static constexpr std::string_view TypeName = "DestroyCoin";
    static void Reflect(platform::TypeBuilder<DestroyCoin>& type);

    static constexpr std::string_view IconName = "CoinIconAnim";
    static constexpr std::string_view IconAnimation = "CoinAnimation";

    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;
};

// A general collectible: an optional sound and effect at pick-up, then what its type says.
// Only Type1 collects a coin (as DestroyCoin does); the others only log. Needs a trigger collider.
class SimpleCollectibleScript : public CityCoin {
public:
    static constexpr std::string_view TypeName = "SimpleCollectibleScript";
    static void Reflect(platform::TypeBuilder<SimpleCollectibleScript>& type);

    enum class CollectibleTypes { NoType = 0, Type1 = 1, Type2 = 2, Type3 = 3, Type4 = 4, Type5 = 5 };

    CollectibleTypes CollectibleType = CollectibleTypes::NoType;
    bool rotate = false;
    float rotationSpeed = 0.0f;           // degrees per second about the world's vertical
    std::string collectSound;             // a clip name; empty for none
    platform::TemplateRef collectEffect;  // made at the collectible's place; none when unset

    void Collect();

    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    platform::Transform* _transform = nullptr;
    platform::Vec3 _rotationDirection{0.0f};
};

// The coin counter, "collected/50", following the stored total frame by frame.
class CounterCityCoin : public platform::Component {
public:
    static constexpr std::string_view TypeName = "CounterCityCoin";
    static void Reflect(platform::TypeBuilder<CounterCityCoin>& type);

    // The last total read.
    int coins = 0;
    platform::Ref<platform::Text> ScoreCoinCityText;

    // Reads the total (0 when absent) and shows it; bindable, to refresh the label at will.
    void Start() override;
    void Update() override;

private:
    void Show();

    const int AllCoins = 50;
    std::optional<int> _shown;  // the count the label was last written with
};

// A marker that bobs up and down about where it starts and turns half a degree a frame.
class ArrowPointer : public platform::Component {
public:
    static constexpr std::string_view TypeName = "ArrowPointer";
    static void Reflect(platform::TypeBuilder<ArrowPointer>& type);

    float t = 0.0f;       // seconds the marker has been active
    float Amp = 0.25f;    // world units
    float Freq = 2.0f;    // radians per second
    float Offset = 0.0f;  // the current height above (or below) StartPos
    platform::Vec3 StartPos{0.0f};

    void Start() override;
    void Update() override;
};

// A trigger volume that loads the scene at build position 0 at once, with no transition,
// whatever enters it.
class EndTrigger : public platform::Component {
public:
    static constexpr std::string_view TypeName = "EndTrigger";
    static void Reflect(platform::TypeBuilder<EndTrigger>& type);

    void OnTriggerEnter(platform::Collider& other) override;
};

template <>
struct platform::EnumNames<SimpleCollectibleScript::CollectibleTypes> {
    using T = SimpleCollectibleScript::CollectibleTypes;
    static constexpr std::array values{
        std::pair{std::string_view{"NoType"}, T::NoType}, std::pair{std::string_view{"Type1"}, T::Type1},
        std::pair{std::string_view{"Type2"}, T::Type2},   std::pair{std::string_view{"Type3"}, T::Type3},
        std::pair{std::string_view{"Type4"}, T::Type4},   std::pair{std::string_view{"Type5"}, T::Type5},
    };
};
