/*
 * Handles the city's pick-ups, with the preference store as the only link between coins and
 * counter: a coin writes its flag and the new total, and the counter reads that total in its own
 * Update. Both kinds of coin share two steps from their base, the check at start and the store at
 * pick-up, which must build the same key from MoneyIndex or a taken coin would come back. The
 * arrow marker and the exit trigger use none of this state.
 */
#include "city/coins.h"

#include <cmath>
#include <limits>

#include "core/pref_keys.h"
#include "platform/base/log.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/components/collider.h"
#include "platform/prefs/preference_store.h"

namespace {

constexpr std::string_view PlayerTag = "Player";

// Gives null for an unset icon, so callers test the result before playing; a coin without an icon
// is still counted.
platform::Animator* AnimatorOf(const platform::Ref<platform::GameObject>& icon) {
    return icon ? icon->GetComponent<platform::Animator>() : nullptr;
}

}  // namespace

void CityCoin::RemoveIfCollectedBefore() {
    // Indices are never negative in a stored key; a coin given one by mistake is counted when
    // taken but keeps no flag, so it is back on the next visit (--check-scenes warns of it).
    if (MoneyIndex >= 0 && engine().prefs().GetInt(Kelvaro::PrefKeys::Indexed(Num, MoneyIndex), 0) == 1)
        engine().Destroy(gameObject());
}

// Callers set CoinStatus to 1 first, because that value is what gets written as the flag; a 0
// would bring the coin back on the next visit. The total is read from the store each time, as
// CoinCount belongs to this one coin: with 11 stored, this pick-up writes 12.
void CityCoin::StorePickUp() {
    platform::PreferenceStore& prefs = engine().prefs();
    if (MoneyIndex >= 0) prefs.SetInt(Kelvaro::PrefKeys::Indexed(Num, MoneyIndex), CoinStatus);
    const int stored = prefs.GetInt(Kelvaro::PrefKeys::AllCoinCount, 0);
    // A hand-edited total at the top of the range stays there instead of wrapping negative.
    CoinCount = stored == std::numeric_limits<int>::max() ? stored : stored + 1;
    prefs.SetInt(Kelvaro::PrefKeys::AllCoinCount, CoinCount);
}

void DestroyCoin::Reflect(platform::TypeBuilder<DestroyCoin>& type) {
    type.Field("CoinStatus", &DestroyCoin::CoinStatus)
        .Field("MoneyIndex", &DestroyCoin::MoneyIndex)
        .Field("CoinAnim", &DestroyCoin::CoinAnim);
}

void DestroyCoin::Start() {
    // Replaces whatever scene data put in CoinAnim with the object found by name.
    CoinAnim = gameObject().scene().Find(IconName);
    RemoveIfCollectedBefore();
}

void DestroyCoin::Update() { transform().Rotate({0.0f, 5.0f, 0.0f}); }

void DestroyCoin::OnTriggerEnter(platform::Collider& other) {
    if (!other.gameObject().CompareTag(PlayerTag)) return;
    // The rest of the method still uses this instance, so it relies on Destroy not freeing the
    // object at once.
    engine().Destroy(gameObject());
    anim = AnimatorOf(CoinAnim);
    if (anim) anim->Play(std::string(IconAnimation));
    CoinStatus = 1;
    StorePickUp();
}

void SimpleCollectibleScript::Reflect(platform::TypeBuilder<SimpleCollectibleScript>& type) {
    type.Field("CollectibleType", &SimpleCollectibleScript::CollectibleType)
        .Field("rotate", &SimpleCollectibleScript::rotate)
        .Field("rotationSpeed", &SimpleCollectibleScript::rotationSpeed)
        .Field("collectSound", &SimpleCollectibleScript::collectSound)
        .Field("collectEffect", &SimpleCollectibleScript::collectEffect)
        .Field("CoinStatus", &SimpleCollectibleScript::CoinStatus)
        .Field("MoneyIndex", &SimpleCollectibleScript::MoneyIndex)
        .Field("CoinAnim", &SimpleCollectibleScript::CoinAnim)
        .Operation("Collect", &SimpleCollectibleScript::Collect);
}

void SimpleCollectibleScript::Start() {
    // Fixed here for the component's life: changing rotationSpeed after Start does not change the
    // spin.
    _rotationDirection = {0.0f, rotationSpeed, 0.0f};
    _transform = &transform();
    RemoveIfCollectedBefore();
}

void SimpleCollectibleScript::Update() {
    if (rotate) _transform->Rotate(_rotationDirection * engine().time().deltaTime(), platform::Space::World);
}

void SimpleCollectibleScript::OnTriggerEnter(platform::Collider& other) {
    if (other.gameObject().CompareTag(PlayerTag)) Collect();
}

// Also bindable from scene data, and the player's tag is tested only in OnTriggerEnter, so a call
// by that way collects whoever caused it.
void SimpleCollectibleScript::Collect() {
    const platform::Vec3 position = transform().position();
    if (!collectSound.empty()) platform::AudioSource::PlayClipAtPoint(engine(), collectSound, position);
    if (collectEffect) engine().Instantiate(*collectEffect, position, platform::Quat{1.0f, 0.0f, 0.0f, 0.0f});

    // Only this branch writes to the store; the other types are removed at the end without
    // touching the flag or the total. The icon is the one wired in scene data, with no lookup by
    // name as in DestroyCoin.
    if (CollectibleType == CollectibleTypes::Type1) {
        engine().Destroy(gameObject());
        anim = AnimatorOf(CoinAnim);
        if (anim) anim->Play();
        CoinStatus = 1;
        StorePickUp();
        engine().log().Info("Do Type1 Command");
    } else {
        engine().log().Info("Do NoType Command");
    }
    engine().Destroy(gameObject());
}

void CounterCityCoin::Reflect(platform::TypeBuilder<CounterCityCoin>& type) {
    type.Field("ScoreCoinCityText", &CounterCityCoin::ScoreCoinCityText).Operation("Start", &CounterCityCoin::Start);
}

void CounterCityCoin::Start() {
    coins = engine().prefs().GetInt(Kelvaro::PrefKeys::AllCoinCount, 0);
    _shown.reset();  // a call from scene data refreshes the label whatever it shows
    Show();
}

void CounterCityCoin::Update() {
    const platform::PreferenceStore& prefs = engine().prefs();
    // With no total stored yet the label is left alone; Start has already written "0/50" for a new
    // player.
    if (!prefs.HasKey(Kelvaro::PrefKeys::AllCoinCount)) return;
    coins = prefs.GetInt(Kelvaro::PrefKeys::AllCoinCount, 0);
    Show();
}

// An empty _shown equals no count, so the first call after Start writes the label even when the
// count is 0.
void CounterCityCoin::Show() {
    if (!ScoreCoinCityText) return;
    // Runs every frame: build the text only when the count moved.
    if (_shown == coins) return;
    _shown = coins;
    ScoreCoinCityText->text = std::to_string(coins) + "/" + std::to_string(AllCoins);
}

void ArrowPointer::Reflect(platform::TypeBuilder<ArrowPointer>& type) {
    type.Field("t", &ArrowPointer::t)
        .Field("Amp", &ArrowPointer::Amp)
        .Field("Freq", &ArrowPointer::Freq)
        .Field("Offset", &ArrowPointer::Offset)
        .Field("StartPos", &ArrowPointer::StartPos);
}

void ArrowPointer::Start() { StartPos = transform().position(); }

// The height is set from StartPos each frame rather than added to the last position, so the marker
// can't drift. With Amp 0.25 and Freq 2 it first peaks at 0.25 after about 0.79 seconds and
// repeats every 3.14 seconds.
void ArrowPointer::Update() {
    t += engine().time().deltaTime();
    Offset = Amp * std::sin(t * Freq);
    transform().SetPosition(StartPos + platform::Vec3{0.0f, Offset, 0.0f});
    transform().Rotate({0.0f, 0.5f, 0.0f});
}

void EndTrigger::Reflect(platform::TypeBuilder<EndTrigger>&) {}

void EndTrigger::OnTriggerEnter(platform::Collider&) { engine().LoadScene(0); }
