/*
 * Paints the car by writing one colour into each material of the body objects' mesh renderers.
 * Start looks up a stored palette index and hands that colour to ApplyColor, which can also be
 * called directly and does not store the choice.
 */
#include "platform/vehicle/color_loader.h"

#include "platform/render/components.h"

#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/template_keys.h"

namespace platform::vehicle {

void ColorLoader::Reflect(TypeBuilder<ColorLoader>& type) {
    type.Field("carNumber", &ColorLoader::carNumber)
        .Field("palette", &ColorLoader::palette)
        .Field("bodies", &ColorLoader::bodies)
        .Field("paint", &ColorLoader::paint);
}

void ColorLoader::Start() {
    // The default of -1 fails the range test below, and so does a stored 3 with a palette of three
    // colours.
    const int index = engine().prefs().GetInt(keys::Indexed(keys::CarColor, carNumber), -1);
    if (index >= 0 && static_cast<std::size_t>(index) < palette.size())
        ApplyColor(palette[static_cast<std::size_t>(index)]);
}

void ColorLoader::ApplyColor(const Color& color) {
    paint = color;
    for (const Ref<GameObject>& body : bodies)
        if (body) PaintBody(*body, color);
}

void ColorLoader::PaintBody(GameObject& body, const Color& color) {
    for (MeshRenderer* renderer : body.GetComponents<MeshRenderer>())
        for (Material& material : renderer->materials) material.color = color;
}

}  // namespace platform::vehicle
