#pragma once
// UI layout: each canvas scaled to the window, the rect of every UI object, and the list
// of images and texts the renderer draws.
//
// Two spaces:
//   window pixels  origin at the window's top-left corner, y down (as mouse and touch
//                  positions are given);
//   canvas units   the canvas's 1920x1080 reference layout, origin bottom-left, y up
//                  (what RectTransform values are written in).
// A canvas "scales with the screen": one canvas unit is `scale` window pixels, where scale
// blends the width ratio and the height ratio geometrically by matchWidthOrHeight, so at
// 0.5 it is their geometric mean and both ratios count the same; or, in Expand mode, is the
// smaller ratio, so the whole reference layout fits and edge-anchored parts never crowd.
// A SafeArea on the canvas (or on an object filling it) keeps the subtree off the screen's
// unsafe edges; a FullScreen object's own images cover the whole screen all the same.
//
// Only root canvases lay out (a Canvas inside another canvas's subtree is an ordinary
// object of it). An object places itself by its RectTransform, or fills its parent without
// one; its Transform's local scale (x, y) scales it and its subtree about its pivot, its
// position and rotation are not used.
#include <string>
#include <vector>

#include "platform/runtime/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"

namespace platform {

inline constexpr Vec2 kReferenceResolution{1920.0f, 1080.0f};

// How a canvas maps onto a window.
class CanvasSpace {
public:
    // A window smaller than a pixel counts as one pixel.
    CanvasSpace(Vec2 windowSize, float matchWidthOrHeight, ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight);

    float scale() const { return _scale; }  // window pixels per canvas unit
    Vec2 windowSize() const { return _window; }
    UiRect rect() const { return {0.0f, 0.0f, _window.x / _scale, _window.y / _scale}; }  // canvas units

    UiRect ToWindow(const UiRect& canvasRect) const;
    UiRect ToCanvas(const UiRect& windowRect) const;
    Vec2 ToCanvas(Vec2 windowPoint) const;

private:
    Vec2 _window;
    float _scale;
};

enum class UiElementKind { Image, Text };

// One image or text to draw this frame.
struct UiElement {
    UiElementKind kind = UiElementKind::Image;
    GameObject* object = nullptr;  // valid for the frame
    UiRect rect;                   // window pixels, top-left origin
    float alpha = 1.0f;            // product of the enabled CanvasGroup alphas above; may be 0
    Color color{1.0f};             // the component's own colour; multiply alpha into it
    bool raycastTarget = false;    // takes pointers: its own flag, and every group above blocks raycasts
    bool disabled = false;         // part of a button that cannot be pressed now
    bool pressed = false;          // part of a button held down
    // Image
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fill = 1.0f;
    Vec2 textureOffset{0.0f};
    // Text
    std::string text;
    float fontSize = 0.0f;  // window pixels
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wrap = true;
    bool bold = false;
};

// The UI of `scene` in draw order: canvases by sortingOrder (ties in hierarchy order), in
// each one objects depth first, parents before children, and an object's enabled images and
// texts in component order. Inactive objects and their subtrees are left out.
std::vector<UiElement> LayoutUi(const Scene& scene, Vec2 windowSize);

// What LayoutUi starts from: active objects with an enabled Canvas and no canvas above them,
// in hierarchy order. Found once, it lays out again as long as that set does not change.
using RootCanvases = std::vector<std::pair<GameObject*, const Canvas*>>;
RootCanvases RootCanvasesOf(const Scene& scene);
std::vector<UiElement> LayoutUi(RootCanvases canvases, Vec2 windowSize);

}  // namespace platform
