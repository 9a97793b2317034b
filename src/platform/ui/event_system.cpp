/*
 * Turns each frame's pointer samples into enter, exit, down, up and click calls on UI objects.
 * Process hit-tests every sample against the layout handed to KeepLayout, or one made on the spot,
 * then updates the objects under the pointer, handles press and release, and finally works out
 * which buttons look pressed. Pointers live in _pointers from one frame to the next. They hold
 * objects by Ref, because the handlers called here may destroy them. Each Process uses up the kept
 * layouts, so KeepLayout has to come again before the next one.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// These overloads let HitsAt walk both Spot's plain pointers and Target's Refs.
GameObject* ObjectOf(GameObject* object) { return object; }
GameObject* ObjectOf(const Ref<GameObject>& object) { return object.get(); }

// Targets are in draw order, so walking them backwards yields the topmost object first.
template <class Targets>
std::vector<GameObject*> HitsAt(const Targets& targets, Vec2 point) {
    std::vector<GameObject*> hits;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        GameObject* object = ObjectOf(it->object);
        // A handler earlier in the frame (or the end of the frame before) may have switched
        // objects off, or destroyed them, since the layout.
        if (!object || !it->rect.Contains(point) || !object->activeInHierarchy()) continue;
        // An object's image and text sit next to each other in draw order.
        if (hits.empty() || hits.back() != object) hits.push_back(object);
    }
    return hits;
}

// A layout made on the spot: every element that takes pointers.
struct Spot {
    UiRect rect;
    GameObject* object;
};
std::vector<Spot> SpotsOf(const std::vector<UiElement>& layout) {
    std::vector<Spot> spots;
    for (const UiElement& e : layout)
        if (e.raycastTarget) spots.push_back({e.rect, e.object});
    return spots;
}

// The first component of the type that is active and enabled; a disabled one does not hide an
// enabled one after it.
template <class T>
T* Live(const GameObject& object) {
    for (T* c : object.GetComponents<T>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

// The object that takes presses made on `top`.
GameObject* PressHandler(GameObject* top) {
    // Climbs from the hit object, so a label inside a button presses the button. Interactability
    // is not asked here: an enabled Button that is not interactable still takes the press, and it
    // does not pass to an ancestor.
    for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
        if (Live<Button>(t->gameObject()) || Live<EventTrigger>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

void Notify(GameObject& object, WiredEvent EventTrigger::*event) {
    if (EventTrigger* trigger = Live<EventTrigger>(object)) (trigger->*event).Invoke();
}

}  // namespace

std::vector<GameObject*> EventSystem::RaycastAll(const Scene& scene, Vec2 point, Vec2 windowSize) {
    return HitsAt(SpotsOf(LayoutUi(scene, windowSize)), point);
}

void EventSystem::KeepLayout(const Scene& scene, const std::vector<UiElement>& layout, Vec2 windowSize) {
    // Scenes are matched by address, with one entry each, which is why Forget must run before a
    // scene goes: another could later be created at the same address.
    auto it = std::find_if(_kept.begin(), _kept.end(), [&](const Kept& k) { return k.scene == &scene; });
    Kept& kept = it != _kept.end() ? *it : _kept.emplace_back(Kept{.scene = &scene});
    kept.windowSize = windowSize;
    kept.fresh = true;
    kept.targets.clear();
    for (const UiElement& e : layout)
        if (e.raycastTarget) kept.targets.push_back({e.rect, e.object});
}

bool EventSystem::HasLayout(const Scene& scene) const {
    return std::any_of(_kept.begin(), _kept.end(), [&](const Kept& k) { return k.scene == &scene && k.fresh; });
}

void EventSystem::Forget(const Scene& scene) {
    std::erase_if(_kept, [&](const Kept& k) { return k.scene == &scene; });
}

const std::vector<EventSystem::Target>* EventSystem::KeptFor(const Scene& scene, Vec2 windowSize) const {
    // The rects are in window pixels, so they fit only the window size they were laid out for.
    for (const Kept& k : _kept)
        if (k.scene == &scene && k.fresh && k.windowSize == windowSize) return &k.targets;
    return nullptr;
}

// The reference holds only until another pointer is added, since growing the vector moves its
// elements; Process looks it up anew for each sample.
EventSystem::Pointer& EventSystem::Find(int id) {
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [&](const Pointer& p) { return p.id == id; });
    if (it != _pointers.end()) return *it;
    return _pointers.emplace_back(Pointer{.id = id});
}

void EventSystem::Process(Scene* scene, const std::vector<PointerSample>& pointers, std::optional<int> primary,
                          Vec2 windowSize) {
    _primary = primary;
    // Lifted pointers stay listed until the next Process, so IsPointerOverGameObject can still
    // answer for them during the frame they lift in.
    std::erase_if(_pointers, [](const Pointer& p) { return p.lifted; });
    for (Pointer& p : _pointers) p.seen = false;
    const std::vector<Target>* kept = scene && !pointers.empty() ? KeptFor(*scene, windowSize) : nullptr;
    const std::vector<Spot> spots =
        scene && !pointers.empty() && !kept ? SpotsOf(LayoutUi(*scene, windowSize)) : std::vector<Spot>{};
    // Cleared even when no pointer or scene came in, so HasLayout tells only of layouts kept
    // since. The targets themselves stay, and `kept` is still read below.
    for (Kept& k : _kept) k.fresh = false;
    for (const PointerSample& sample : pointers) {
        const std::vector<GameObject*> hits = kept ? HitsAt(*kept, sample.position) : HitsAt(spots, sample.position);
        GameObject* top = hits.empty() ? nullptr : hits.front();
        Pointer& pointer = Find(sample.id);
        pointer.seen = true;
        pointer.overUi = top != nullptr;
        MoveOver(pointer, top);
        // A press and a release in one frame keep their order: held now means the release came first.
        if (sample.held && sample.released) Up(pointer, top);
        // A quick tap arrives as pressed and released but not held: Down runs here and Up on the
        // next line, so it clicks within one frame.
        if (sample.pressed) Down(pointer, top);
        if (!sample.held && sample.released) Up(pointer, top);
        // Comes after Up, so a lifting finger clicks before it exits. overUi keeps its value for
        // the rest of the frame.
        if (sample.lifted) {
            MoveOver(pointer, nullptr);
            pointer.lifted = true;
        }
    }
    // Pointers with no sample this frame. Up gets a null top, which no press handler matches, so
    // onPointerUp fires but no click follows.
    for (Pointer& gone : _pointers)
        if (!gone.seen && !gone.lifted) {
            MoveOver(gone, nullptr);
            Up(gone, nullptr);
            gone.lifted = true;
            gone.overUi = false;
        }
    ShowPressedButtons();
}

void EventSystem::MoveOver(Pointer& pointer, GameObject* top) {
    std::vector<Ref<GameObject>> now;
    for (Transform* t = top ? &top->transform() : nullptr; t; t = t->parent()) now.emplace_back(&t->gameObject());
    // The new chain is stored before any handler runs. Exits go out before enters, and objects in
    // both chains hear nothing: moving from one child of a panel to another exits the first and
    // enters the second, while the panel is not notified.
    const std::vector<Ref<GameObject>> before = std::exchange(pointer.over, now);
    auto contains = [](const std::vector<Ref<GameObject>>& chain, GameObject* object) {
        return std::any_of(chain.begin(), chain.end(), [&](const Ref<GameObject>& r) { return r.get() == object; });
    };
    for (const Ref<GameObject>& r : before)
        if (GameObject* o = r.get(); o && !contains(now, o)) Notify(*o, &EventTrigger::onPointerExit);
    for (const Ref<GameObject>& r : now)
        if (GameObject* o = r.get(); o && !contains(before, o)) Notify(*o, &EventTrigger::onPointerEnter);
}

void EventSystem::Down(Pointer& pointer, GameObject* top) {
    GameObject* handler = PressHandler(top);
    // Stored even when null, so a press on empty space replaces any earlier one and its release
    // does nothing.
    pointer.press = handler;
    if (handler) Notify(*handler, &EventTrigger::onPointerDown);
}

void EventSystem::Up(Pointer& pointer, GameObject* top) {
    // Taking the press out first means it is released once only. The result is null if nothing was
    // pressed or the object has since been destroyed.
    GameObject* handler = std::exchange(pointer.press, nullptr).get();
    if (!handler) return;
    Notify(*handler, &EventTrigger::onPointerUp);
    // The button is looked up after onPointerUp has run, so one that handler disabled does not
    // click. Comparing handlers rather than hit objects lets a press on the icon and a release on
    // the label count as one click.
    if (Button* button = Live<Button>(*handler); button && PressHandler(top) == handler) button->Press();
}

void EventSystem::ShowPressedButtons() {
    // Last frame's marks are all cleared and then rebuilt from every pointer, so a button held by
    // two fingers stays pressed when one lifts.
    for (const Ref<Button>& b : _shownPressed)
        if (b) b->_pressed = false;
    _shownPressed.clear();
    for (const Pointer& p : _pointers) {
        GameObject* handler = p.press.get();
        Button* button = handler ? Live<Button>(*handler) : nullptr;
        // The chain includes ancestors, so a pointer over a button's label counts as over the
        // button.
        const bool over = std::any_of(p.over.begin(), p.over.end(), [&](const Ref<GameObject>& r) { return r.get() == handler; });
        if (button && over && button->IsInteractable()) {
            button->_pressed = true;
            _shownPressed.emplace_back(button);
        }
    }
}

// Without a primary pointer the answer is false, whatever other fingers touch.
bool EventSystem::IsPointerOverGameObject() const { return _primary && IsPointerOverGameObject(*_primary); }

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    return std::any_of(_pointers.begin(), _pointers.end(), [&](const Pointer& p) { return p.id == pointerId && p.overUi; });
}

}  // namespace platform
