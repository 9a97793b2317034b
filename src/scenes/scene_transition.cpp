#include "scenes/scene_transition.h"

#include "ads/ad_initializator.h"
#include "platform/base/log.h"

namespace Kelvaro::Scenes {

void SceneTransition::Reflect(platform::TypeBuilder<SceneTransition>& type) {
    type.Operation("OnAnimationOver", &SceneTransition::OnAnimationOver)
        .Operation("AllowSceneActivation", &SceneTransition::AllowSceneActivation);
}

void SceneTransition::ResetStaticState() {
    s_instance = nullptr;
    s_shouldPlayOpeningAnimation = false;
    s_adInitializator = nullptr;
}

void SceneTransition::Start() {
    s_instance = this;
    s_adInitializator = gameObject().GetComponent<Ads::AdInitializator>();
    _animator = gameObject().GetComponent<platform::Animator>();
    if (s_shouldPlayOpeningAnimation) {
        if (_animator) _animator->SetTrigger(std::string(SceneOpeningTrigger));
        s_shouldPlayOpeningAnimation = false;
    }
}

bool SceneTransition::Covering() {
    const SceneTransition* current = s_instance.get();
    const platform::Animator* animator = current ? current->_animator.get() : nullptr;
    return animator && !animator->Resting();
}

void SceneTransition::SwitchScene(SceneEnum scene) {
    SceneTransition* current = s_instance.get();
    if (!current) return;  // no transition has started in this scene: nothing to switch with
    if (current->_animator) current->_animator->SetTrigger(std::string(SceneClosingTrigger));
    current->_loadingSceneOperation = current->engine().LoadSceneAsync(std::string(SceneName(scene)));
    if (current->_loadingSceneOperation) current->_loadingSceneOperation->SetAllowSceneActivation(false);
}

void SceneTransition::SwitchSceneQuickly(SceneEnum scene) {
    if (SceneTransition* current = s_instance.get()) current->engine().LoadScene(std::string(SceneName(scene)));
}

void SceneTransition::OnAnimationOver() {
    engine().log().Info("ANIMATION IS OVER");
    s_shouldPlayOpeningAnimation = true;
    if (Ads::AdInitializator* ads = s_adInitializator.get()) ads->ShowInterstitial({});
    AllowSceneActivation();
}

void SceneTransition::AllowSceneActivation() {
    SceneTransition* current = s_instance.get();
    if (current && current->_loadingSceneOperation) current->_loadingSceneOperation->SetAllowSceneActivation(true);
}

}  // namespace Kelvaro::Scenes
