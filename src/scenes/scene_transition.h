#pragma once
// SceneTransition: every switch from one scene to the next. A switch plays the
// closing animation while the next scene loads with its activation held back;
// the animation's end asks for an interstitial and lets the scene activate; the
// next scene's transition plays the opening animation.
#include <memory>
#include <string_view>

#include "platform/animation/animator.h"
#include "platform/runtime/engine.h"
#include "scenes/scene_enum.h"

namespace Kelvaro::Ads {
class AdInitializator;
}

namespace Kelvaro::Scenes {

class SceneTransition : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Scenes::SceneTransition";
    static void Reflect(platform::TypeBuilder<SceneTransition>& type);

    static constexpr std::string_view SceneClosingTrigger = "SceneClosing";
    static constexpr std::string_view SceneOpeningTrigger = "SceneOpening";

    // The pending background load of this scene's switch, if any.
    std::shared_ptr<platform::SceneLoad> _loadingSceneOperation;

    static void SwitchScene(SceneEnum scene);
    static void SwitchSceneQuickly(SceneEnum scene);
    void OnAnimationOver();
    // Acts on the current transition, whichever instance it is called on.
    void AllowSceneActivation();

    void Start() override;

    static bool shouldPlayOpeningAnimation() { return s_shouldPlayOpeningAnimation; }
    // The current scene's fade covers it, or is about to: from a switch on, and in a new scene
    // until its opening has played.
    static bool Covering();
    static SceneTransition* instance() { return s_instance.get(); }
    // The static state outlives scenes; a new engine in the same process (tests) starts it afresh.
    static void ResetStaticState();

private:
    // References read as empty once the old scene's objects are gone, so a call in
    // the frames between activation and the new transition's first frame is harmless.
    static inline platform::Ref<SceneTransition> s_instance;
    static inline bool s_shouldPlayOpeningAnimation = false;
    static inline platform::Ref<Ads::AdInitializator> s_adInitializator;

    platform::Ref<platform::Animator> _animator;
};

}  // namespace Kelvaro::Scenes
