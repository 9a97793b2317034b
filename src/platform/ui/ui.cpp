/*
 * Names the UI components' fields for scene data, combines the canvas groups above an object, and
 * carries out a button's click. EffectiveAlpha and GroupsAllowInput both climb from the object
 * through its parents. Button::IsInteractable adds the button's own flag to the latter, and Press
 * checks it before anything runs.
 */
#include "platform/ui/ui.h"

#include "platform/audio/audio_source.h"
#include "platform/runtime/engine.h"

namespace platform {

void Canvas::Reflect(TypeBuilder<Canvas>& type) {
    type.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

// LayoutUi starts from the enabled root canvases, so switching one on or off changes what is
// drawn.
void Canvas::OnEnable() { engine().NoteDrawnChange(); }
void Canvas::OnDisable() { engine().NoteDrawnChange(); }

// Asked of the app on each call and not stored, so a change in the insets is picked up at the next
// call.
ScreenInsets SafeArea::insets() const { return engine().app().safeInsets(); }

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& type) {
    type.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// Starts at the object itself and skips disabled groups; two nested groups at 0.5 give 0.25. The
// product is not clamped.
float EffectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled()) alpha *= g->alpha;
    return alpha;
}

// One enabled group with either flag off is enough to refuse, however far up it is; a permissive
// group nearer the object cannot lift that.
bool GroupsAllowInput(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && (!g->interactable || !g->blocksRaycasts)) return false;
    return true;
}

void Button::Reflect(TypeBuilder<Button>& type) {
    type.Field("interactable", &Button::interactable).Field("onClick", &Button::onClick).Field("clickSound", &Button::clickSound);
}

bool Button::IsInteractable() const { return interactable && GroupsAllowInput(gameObject()); }

bool Button::Press() {
    // False means that no sound, wired call or listener ran.
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    // Before the click acts: the sound plays on if the click changes the scene.
    if (!clickSound.empty()) AudioSource::PlayClip2D(engine(), clickSound);
    // Calls wired in the scene run before the listeners added in code.
    onClick.Invoke();
    // Listeners may add listeners; those run from the next press.
    const std::size_t n = _listeners.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Runs a copy: a listener that adds another can make the vector reallocate, which would
        // destroy the function while it is running.
        const std::function<void()> listener = _listeners[i];
        listener();
    }
    return true;
}

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& type) {
    type.Field("onPointerDown", &EventTrigger::onPointerDown)
        .Field("onPointerUp", &EventTrigger::onPointerUp)
        .Field("onPointerEnter", &EventTrigger::onPointerEnter)
        .Field("onPointerExit", &EventTrigger::onPointerExit);
}

void Text::Reflect(TypeBuilder<Text>& type) {
    type.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize, 1.0f, 1000.0f)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold)
        .Field("raycastTarget", &Text::raycastTarget);
}

void Image::Reflect(TypeBuilder<Image>& type) {
    type.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fill", &Image::fill)
        .Field("textureOffset", &Image::textureOffset)
        .Field("raycastTarget", &Image::raycastTarget);
}

// RectTransform is not among these, so this call alone does not register it.
void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Add<Canvas>();
    registry.Add<CanvasGroup>();
    registry.Add<Button>();
    registry.Add<EventTrigger>();
    registry.Add<Text>();
    registry.Add<Image>();
    registry.Add<SafeArea>();
    registry.Add<FullScreen>();
}

}  // namespace platform
