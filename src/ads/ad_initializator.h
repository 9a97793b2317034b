#pragma once
// AdInitializator: the game's gateway to advertising. It sits on the scene
// transition's object; when no interstitial will be shown (interstitials off,
// or none ready) it runs the caller's callback and lets a waiting scene activate.
#include <string_view>

#include "core/callback.h"
#include "platform/runtime/engine.h"

namespace Kelvaro::Scenes {
class SceneTransition;
}

namespace Kelvaro::Ads {

class AdInitializator : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Ads::AdInitializator";
    static void Reflect(platform::TypeBuilder<AdInitializator>& type);

    void ShowInterstitial(Kelvaro::Callback<void()> callback);

    void Start() override;

private:
    bool _showBanner = true;
    bool _showInterstitial = false;
    platform::Ref<Scenes::SceneTransition> _sceneTransition;
};

void RegisterAdComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Ads
