#pragma once
// Pointers over the UI: which objects lie under a point, and the pointer notifications of
// buttons and event triggers. Input drives it once a frame with the mouse and every finger
// (input.h); each pointer keeps its own objects, so one finger can hold a pedal while
// another steers.
//
// - A pointer is over the topmost object under it that takes pointers (an active, enabled
//   Image or Text that is a raycast target, with every CanvasGroup above blocking
//   raycasts) and over that object's ancestors: it enters them as it comes over them and
//   exits them as it leaves or lifts.
// - A press goes to the nearest object, from the topmost one upward, with an enabled Button
//   or EventTrigger. The release goes back to that same object, wherever the pointer is by
//   then; a Button there clicks (Button::Press, so only when interactable) when the pointer
//   comes up over it again.
// - A button shows pressed while a pointer that went down on it stays down and over it.
// - Pointers hit the UI as it was laid out at the draw step of the frame before, which is what
//   the player saw when touching it: a frame that draws hands its layout over (KeepLayout), so
//   a finger resting on the wheel costs no layout of its own. Where nothing was kept (a new
//   scene's first frame, a resized window) the UI is laid out on the spot.
#include <optional>
#include <vector>

#include "platform/runtime/ref.h"
#include "platform/runtime/scene.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"

namespace platform {

inline constexpr int kMousePointer = -1;  // pointer id of the mouse; fingers are 0 and up

// One pointer as it stands at the end of a frame's input.
struct PointerSample {
    int id = kMousePointer;
    Vec2 position{0.0f};    // window pixels, top-left origin
    bool pressed = false;   // went down this frame
    bool released = false;  // came up this frame
    bool held = false;      // down now
    bool lifted = false;    // a finger that leaves after this frame
};

class EventSystem {
public:
    // The objects under `point` (window pixels) that take pointers, topmost first.
    static std::vector<GameObject*> RaycastAll(const Scene& scene, Vec2 point, Vec2 windowSize);

    // One frame of pointers. A pointer missing from `pointers` is gone: it exits what it was
    // over and its press ends without a click. `primary` is the pointer that stands for the
    // mouse, if any.
    void Process(Scene* scene, const std::vector<PointerSample>& pointers, std::optional<int> primary,
                 Vec2 windowSize);

    // `scene`'s UI as just laid out for drawing, at `windowSize`, for the next frame's pointers.
    void KeepLayout(const Scene& scene, const std::vector<UiElement>& layout, Vec2 windowSize);
    // Whether a layout of `scene` was kept since the last Process.
    bool HasLayout(const Scene& scene) const;
    // The scene is going: nothing kept of it may be touched again.
    void Forget(const Scene& scene);

    // Whether the mouse pointer (on a touch screen, the finger that drives it) is over the UI.
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int pointerId) const;

private:
    struct Pointer {
        int id = kMousePointer;
        std::vector<Ref<GameObject>> over;  // the topmost object first, then its ancestors
        Ref<GameObject> press;              // the object that took the press
        bool seen = false;
        bool lifted = false;
        bool overUi = false;
    };
    Pointer& Find(int id);
    void MoveOver(Pointer& pointer, GameObject* top);
    void Down(Pointer& pointer, GameObject* top);
    void Up(Pointer& pointer, GameObject* top);
    void ShowPressedButtons();

    // What pointers can hit of one laid-out scene, in draw order.
    struct Target {
        UiRect rect;
        Ref<GameObject> object;
    };
    struct Kept {
        const Scene* scene = nullptr;
        Vec2 windowSize{0.0f};
        std::vector<Target> targets;
        bool fresh = false;  // kept since the last Process
    };
    const std::vector<Target>* KeptFor(const Scene& scene, Vec2 windowSize) const;

    std::vector<Pointer> _pointers;
    std::vector<Kept> _kept;  // the active scene and the ads' overlay
    std::vector<Ref<Button>> _shownPressed;
    std::optional<int> _primary;
};

}  // namespace platform
