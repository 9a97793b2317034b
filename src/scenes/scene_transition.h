#pragma once
// SceneTransition: every switch from one scene to the next. A switch plays the
// closing animation while the next scene loads with its activation held back;
// the animation's end asks for an interstitial (AdsEvents.OnShowInterstitial) and
// lets the scene activate; the next scene's transition plays the opening animation.
// SceneEvents.OnAllowSceneActivation lets a held-back scene activate at any time (the
// ad controller sends it when no interstitial holds the switch up).
#include <memory>
#include <string_view>

#include "platform/animation/animator.h"
#include "platform/runtime/engine.h"
#include "scenes/scene_enum.h"

namespace Kelvaro::Scenes {

class SceneTransition : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Scenes::SceneTransition";
    static void Reflect(platform::TypeBuilder<SceneTransition>& type);

    static constexpr std::string_view SceneClosingTrigger = "SceneClosing";
    static constexpr std::string_view SceneOpeningTrigger = "SceneOpening";

    // The pending background load of this scene's switch, if any.
    std::shared_ptr<platform::SceneLoad> _loadingSceneOperation;

    // Through the transition that started last in `engine`'s scenes.
    static void SwitchScene(platform::Engine& engine, SceneEnum scene);
    static void SwitchSceneQuickly(platform::Engine& engine, SceneEnum scene);
    void OnAnimationOver();
    // Acts on the current transition, whichever instance it is called on.
    void AllowSceneActivation();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    static bool shouldPlayOpeningAnimation(platform::Engine& engine) { return engine.state<Switching>().playOpening; }
    static SceneTransition* instance(platform::Engine& engine) { return engine.state<Switching>().current.get(); }
    // The current scene's fade covers it, or is about to: from a switch on, and in a new scene
    // until its opening has played.
    static bool Covering(platform::Engine& engine);

private:
    // What outlives the scenes of one engine. The reference reads as empty once the old
    // scene's objects are gone, so a call in the frames between activation and the new
    // transition's first frame is harmless.
    struct Switching {
        platform::Ref<SceneTransition> current;
        bool playOpening = false;
    };

    platform::Ref<platform::Animator> _animator;
};

}  // namespace Kelvaro::Scenes
