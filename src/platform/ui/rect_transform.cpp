/*
 * Names RectTransform's fields for scene data and works out its rect from the parent's.
 */
#include "platform/ui/rect_transform.h"

namespace platform {

void RectTransform::Reflect(TypeBuilder<RectTransform>& type) {
    type.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

// Parent 1000 wide from 0, anchors 0 and 1, sizeDelta -40, pivot 0.5: width 960, pivot at 500,
// left edge at 20.
UiRect RectTransform::RectIn(const UiRect& parent) const {
    const Vec2 low = parent.min() + anchorMin * parent.size();
    const Vec2 high = parent.min() + anchorMax * parent.size();
    const Vec2 size = high - low + sizeDelta;
    const Vec2 pivotAt = glm::mix(low, high, pivot) + anchoredPosition;
    const Vec2 corner = pivotAt - pivot * size;
    return {corner.x, corner.y, size.x, size.y};
}

}  // namespace platform
