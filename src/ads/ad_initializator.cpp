#include "ads/ad_initializator.h"

#include "scenes/scene_transition.h"

namespace Kelvaro::Ads {

void AdInitializator::Reflect(platform::TypeBuilder<AdInitializator>& type) {
    type.Field("_showBanner", &AdInitializator::_showBanner).Field("_showInterstitial", &AdInitializator::_showInterstitial);
}

void AdInitializator::Start() { _sceneTransition = gameObject().GetComponent<Scenes::SceneTransition>(); }

void AdInitializator::ShowInterstitial(Kelvaro::Callback<void()> callback) {
    // No ad network is connected, so no interstitial is ever ready.
    if (callback) callback();
    if (Scenes::SceneTransition* transition = _sceneTransition.get()) transition->AllowSceneActivation();
}

void RegisterAdComponents(platform::ComponentRegistry& registry) { registry.Add<AdInitializator>(); }

}  // namespace Kelvaro::Ads
