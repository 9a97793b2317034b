/*
 * Hands control from scene to scene through one Switching record per engine, which outlives each
 * scene. Start registers the instance there, and the static calls reach it through that record,
 * doing nothing when it is empty. SwitchScene parks a held-back load in the instance;
 * OnAnimationOver or the subscribed event releases it.
 */
#include "scenes/scene_transition.h"

#include "core/callback.h"
#include "core/events.h"
#include "platform/base/log.h"

namespace Kelvaro::Scenes {

void SceneTransition::Reflect(platform::TypeBuilder<SceneTransition>& type) {
    type.Operation("OnAnimationOver", &SceneTransition::OnAnimationOver)
        .Operation("AllowSceneActivation", &SceneTransition::AllowSceneActivation);
}

void SceneTransition::OnEnable() {
    SceneEvents::OnAllowSceneActivation.Subscribe(Callback<void()>::Bind<&SceneTransition::AllowSceneActivation>(this));
}

void SceneTransition::OnDisable() {
    SceneEvents::OnAllowSceneActivation.Unsubscribe(Callback<void()>::Bind<&SceneTransition::AllowSceneActivation>(this));
}

void SceneTransition::Start() {
    Switching& switching = engine().state<Switching>();
    switching.current = this;
    _animator = gameObject().GetComponent<platform::Animator>();
    // The flag is used up here, so a finished closing animation gives at most one opening, even
    // when the object has no Animator.
    if (switching.playOpening) {
        if (_animator) _animator->SetTrigger(std::string(SceneOpeningTrigger));
        switching.playOpening = false;
    }
}

bool SceneTransition::Covering(platform::Engine& engine) {
    const SceneTransition* current = instance(engine);
    // With no current transition, or one without an Animator, nothing counts as covering the
    // scene.
    const platform::Animator* animator = current ? current->_animator.get() : nullptr;
    return animator && !animator->Resting();
}

void SceneTransition::SwitchScene(platform::Engine& engine, SceneEnum scene) {
    SceneTransition* current = instance(engine);
    if (!current) return;  // no transition has started in this scene: nothing to switch with
    if (current->_animator) current->_animator->SetTrigger(std::string(SceneClosingTrigger));
    current->_loadingSceneOperation = engine.LoadSceneAsync(std::string(SceneName(scene)));
    // Held back at once, so that a load finishing before the closing animation does not swap the
    // scene under it.
    if (current->_loadingSceneOperation) current->_loadingSceneOperation->SetAllowSceneActivation(false);
}

void SceneTransition::SwitchSceneQuickly(platform::Engine& engine, SceneEnum scene) {
    if (instance(engine)) engine.LoadScene(std::string(SceneName(scene)));
}

void SceneTransition::OnAnimationOver() {
    engine().log().Info("ANIMATION IS OVER");
    // Set before activation is allowed, because the next scene's Start reads it.
    engine().state<Switching>().playOpening = true;
    Ads::AdsEvents::SendShowInterstitial();
    AllowSceneActivation();
}

void SceneTransition::AllowSceneActivation() {
    SceneTransition* current = instance(engine());
    if (current && current->_loadingSceneOperation) current->_loadingSceneOperation->SetAllowSceneActivation(true);
}

}  // namespace Kelvaro::Scenes
