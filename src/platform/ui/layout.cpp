/*
 * Flattens the active root canvases into a list of images and texts in draw order, with rects in
 * window pixels. LayoutUi sorts the canvases, gives each a CanvasSpace, and a Builder walks its
 * tree. What a parent passes down travels by value in Inherited, so siblings cannot affect one
 * another. Rects stay in unscaled local units on the way down while Placement gathers the scales;
 * only Emit applies it and converts to pixels.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

namespace platform {

// _scale reads _window, so _window must stay declared first; its minimum of 1 keeps the logarithms
// finite. A 960x1080 window has ratios 0.5 and 1, with log2 of -1 and 0. Matching at 0.5 gives
// 2^-0.5, about 0.71, while Expand takes 0.5.
CanvasSpace::CanvasSpace(Vec2 windowSize, float matchWidthOrHeight, ScreenMatchMode mode)
    : _window(glm::max(windowSize, Vec2{1.0f})),
      _scale(mode == ScreenMatchMode::Expand
                 ? std::min(_window.x / kReferenceResolution.x, _window.y / kReferenceResolution.y)
                 : std::exp2(std::lerp(std::log2(_window.x / kReferenceResolution.x),
                                       std::log2(_window.y / kReferenceResolution.y),
                                       std::clamp(matchWidthOrHeight, 0.0f, 1.0f)))) {}

// The y axis flips, so the rect's top edge gives the window y: at scale 1 in a 1080 high window, y
// 100 and height 50 become y 930.
UiRect CanvasSpace::ToWindow(const UiRect& r) const {
    return {r.x * _scale, _window.y - (r.y + r.height) * _scale, r.width * _scale, r.height * _scale};
}

// The inverse of ToWindow: the window rect's bottom edge, y + height, gives the canvas y.
UiRect CanvasSpace::ToCanvas(const UiRect& r) const {
    return {r.x / _scale, (_window.y - (r.y + r.height)) / _scale, r.width / _scale, r.height / _scale};
}

Vec2 CanvasSpace::ToCanvas(Vec2 p) const { return {p.x / _scale, (_window.y - p.y) / _scale}; }

namespace {

// Local units of an object to canvas units: per axis, offset + factor * p. Scales about
// pivots compose into this, so a subtree scales with its parent.
struct Placement {
    Vec2 offset{0.0f};
    Vec2 factor{1.0f};

    // Keeps `point` where it was and scales everything else around it. From the identity, point
    // 100 and scale 0.5 give offset 50 and factor 0.5: 100 stays at 100 and 200 moves to 150.
    Placement ScaledAbout(Vec2 point, Vec2 scale) const {
        return {offset + factor * point * (Vec2{1.0f} - scale), factor * scale};
    }
    // A negative factor swaps the corners, so the smaller one is picked and the size made
    // positive: with factor -1, the span 10 to 30 becomes -30 to -10, width 20.
    UiRect Apply(const UiRect& r) const {
        const Vec2 a = offset + factor * r.min();
        const Vec2 b = offset + factor * r.max();
        const Vec2 low = glm::min(a, b);
        const Vec2 size = glm::abs(b - a);
        return {low.x, low.y, size.x, size.y};
    }
};

// An object's rect, and what it has from the objects above it.
struct Inherited {
    UiRect local;   // its rect in its own local units
    UiRect screen;  // the canvas's whole rect, safe or not
    Placement placement;
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    const Button* button = nullptr;  // the nearest enabled one at or above
};

// Looks only at the component's own switch; Visit and FindRootCanvases skip inactive objects
// themselves.
template <class T>
const T* EnabledComponent(const GameObject& object) {
    for (const T* c : object.GetComponents<T>())
        if (c->enabled()) return c;
    return nullptr;
}

// `rect` less the safe-area insets of `object` (window pixels, turned into canvas units).
UiRect SafeRect(const GameObject& object, const UiRect& rect, float scale) {
    const SafeArea* area = EnabledComponent<SafeArea>(object);
    if (!area) return rect;
    const ScreenInsets in = area->insets();
    // At scale 0.5 a 40 pixel inset takes 80 canvas units. With y up, the bottom inset raises the
    // corner; insets larger than the rect leave size zero.
    const float left = in.left / scale, right = in.right / scale, top = in.top / scale, bottom = in.bottom / scale;
    return {rect.x + left, rect.y + bottom, std::max(rect.width - left - right, 0.0f),
            std::max(rect.height - top - bottom, 0.0f)};
}

// Holds pointers to the space and the output list, so both must outlive it.
class Builder {
public:
    Builder(const CanvasSpace& space, std::vector<UiElement>& out) : _space(&space), _out(&out) {}

    // The object's own groups and button are folded into `state` before Emit, so they apply to its
    // own images and texts as well as to its subtree.
    void Visit(GameObject& object, Inherited state) {
        for (const CanvasGroup* g : object.GetComponents<CanvasGroup>())
            if (g->enabled()) {
                state.alpha *= g->alpha;
                state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
            }
        if (const Button* b = EnabledComponent<Button>(object)) state.button = b;
        Emit(object, state);
        // Children come after the object's own elements, so they draw over it and are hit first.
        for (Transform* child : object.transform().children()) {
            GameObject& c = child->gameObject();
            if (c.activeInHierarchy()) Visit(c, ChildState(c, state));
        }
    }

private:
    // Runs for children only, so the local scale of the root canvas's own object is not used.
    Inherited ChildState(const GameObject& child, const Inherited& parent) const {
        Inherited state = parent;
        const RectTransform* rt = EnabledComponent<RectTransform>(child);
        // The rect is placed in the parent's unscaled rect; scales from above reach it only
        // through placement.
        state.local = SafeRect(child, rt ? rt->RectIn(parent.local) : parent.local, _space->scale());
        const Vec2 scale{child.transform().localScale()};
        if (scale != Vec2{1.0f}) {
            // The pivot is a fraction of the rect left after the safe area; without a
            // RectTransform the scale is about the centre.
            const Vec2 pivot = rt ? rt->pivot : Vec2{0.5f};
            state.placement = parent.placement.ScaledAbout(state.local.min() + pivot * state.local.size(), scale);
        }
        return state;
    }

    void Emit(GameObject& object, const Inherited& state) {
        const bool whole = EnabledComponent<FullScreen>(object) != nullptr;
        // A full-screen object skips placement, so neither safe areas nor scales above it change
        // its rect, for its texts as well as its images.
        const UiRect rect = whole ? _space->ToWindow(state.screen) : _space->ToWindow(state.placement.Apply(state.local));
        const bool disabled = state.button && !state.button->IsInteractable();
        const bool pressed = state.button && state.button->pressed();
        for (const auto& component : object.components()) {
            if (!component->enabled()) continue;
            UiElement e;
            if (const auto* image = dynamic_cast<const Image*>(component.get())) {
                e.kind = UiElementKind::Image;
                e.color = image->color;
                e.raycastTarget = image->raycastTarget;
                e.sprite = image->sprite;
                e.fillMethod = image->fillMethod;
                e.textureOffset = image->textureOffset;
                e.fill = image->fill;
            } else if (const auto* text = dynamic_cast<const Text*>(component.get())) {
                e.kind = UiElementKind::Text;
                e.color = text->color;
                e.raycastTarget = text->raycastTarget;
                e.text = text->text;
                // Follows the vertical scale alone, made positive for mirrored objects: size 36 at
                // canvas scale 0.5 under a factor of 2 comes out at 36 pixels.
                e.fontSize = text->fontSize * _space->scale() * std::abs(state.placement.factor.y);
                e.alignment = text->alignment;
                e.wrap = text->wrap;
                e.bold = text->bold;
            } else {
                continue;
            }
            e.object = &object;
            e.rect = rect;
            e.alpha = state.alpha;
            // A group that lets pointers through overrides the component's own flag, but the
            // element is still drawn.
            e.raycastTarget = e.raycastTarget && state.blocksRaycasts;
            e.disabled = disabled;
            e.pressed = pressed;
            _out->push_back(std::move(e));
        }
    }

    const CanvasSpace* _space;
    std::vector<UiElement>* _out;
};

// Active objects with an enabled Canvas and no canvas above them, in hierarchy order.
void FindRootCanvases(GameObject& object, std::vector<std::pair<GameObject*, const Canvas*>>& found) {
    if (!object.activeInHierarchy()) return;
    if (const Canvas* canvas = EnabledComponent<Canvas>(object)) {
        found.emplace_back(&object, canvas);
        // Stopping here is what makes a nested canvas an ordinary object. A disabled Canvas does
        // not stop the search, so an enabled one below it can still be a root.
        return;
    }
    for (Transform* child : object.transform().children()) FindRootCanvases(child->gameObject(), found);
}

}  // namespace

RootCanvases RootCanvasesOf(const Scene& scene) {
    RootCanvases canvases;
    for (Transform* root : scene.roots()) FindRootCanvases(root->gameObject(), canvases);
    return canvases;
}

std::vector<UiElement> LayoutUi(const Scene& scene, Vec2 windowSize) { return LayoutUi(RootCanvasesOf(scene), windowSize); }

std::vector<UiElement> LayoutUi(RootCanvases canvases, Vec2 windowSize) {
    // Sorts its own copy of the list; the stable sort keeps canvases of equal sortingOrder in
    // hierarchy order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const auto& a, const auto& b) { return a.second->sortingOrder < b.second->sortingOrder; });
    std::vector<UiElement> elements;
    for (const auto& [object, canvas] : canvases) {
        const CanvasSpace space(windowSize, canvas->matchWidthOrHeight, canvas->screenMatchMode);
        // The root's content starts from the safe rect, while `screen` keeps the full one for
        // FullScreen objects below.
        Builder(space, elements)
            .Visit(*object, Inherited{.local = SafeRect(*object, space.rect(), space.scale()), .screen = space.rect()});
    }
    return elements;
}

}  // namespace platform
