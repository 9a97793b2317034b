#pragma once
// Where a UI object sits inside its parent's rect, the way UI editors describe it.
//
// Canvas units: the canvas's reference layout (see layout.h), origin at the canvas's
// bottom-left corner, y up. Every value below is relative to the parent's rect:
//   anchorMin, anchorMax  fractions of the parent rect (0, 0 bottom-left; 1, 1 top-right).
//                         Equal anchors pin a point; different ones stretch with the parent.
//   sizeDelta             the rect's size minus the anchors' span: with pinned anchors it is
//                         the size, with stretched ones what is added to the span.
//   pivot                 the rect's own reference point, a fraction of its size.
//   anchoredPosition      where the pivot sits, from the point between the anchors that the
//                         pivot's fraction picks (the anchor itself when pinned).
// A UI object without a RectTransform fills its parent.
#include "platform/runtime/math.h"
#include "platform/runtime/registry.h"

namespace platform {

// An axis-aligned rectangle: (x, y) is its corner of smallest coordinates.
struct UiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vec2 min() const { return {x, y}; }
    Vec2 size() const { return {width, height}; }
    Vec2 max() const { return {x + width, y + height}; }
    // Half-open, so neighbours sharing an edge never both hold a point.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

class RectTransform : public Component {
public:
    static constexpr std::string_view TypeName = "RectTransform";
    static void Reflect(TypeBuilder<RectTransform>& type);

    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};

    // This object's rect inside `parent`, both in the same units.
    UiRect RectIn(const UiRect& parent) const;
};

}  // namespace platform
