#pragma once
// The car's paint. On the car's first frame it reads the colour number stored under "CarColor"
// followed by its car number and, when that names a colour of its palette, paints the car with
// it; otherwise the car keeps its factory paint.
//
//   {"type": "ColorLoader", "carNumber": 2, "paint": "#c0392b",
//    "palette": ["#c0392b", "#2980b9", "#f1c40f"], "bodies": ["/Car/Body", "/Car/Doors"]}
#include <vector>

#include "platform/runtime/registry.h"

namespace platform::vehicle {

class ColorLoader : public Component {
public:
    static constexpr std::string_view TypeName = "ColorLoader";
    static void Reflect(TypeBuilder<ColorLoader>& type);

    int carNumber = 0;
    std::vector<Color> palette;
    std::vector<Ref<GameObject>> bodies;  // the objects that wear the paint
    Color paint{1.0f};                    // the paint's colour: the factory one until another is applied

    // Paints the car: keeps the colour as its paint and gives it to every body object.
    void ApplyColor(const Color& color);

    void Start() override;

private:
    // Every material of the body object's mesh renderers wears the paint.
    static void PaintBody(GameObject& body, const Color& color);
};

}  // namespace platform::vehicle
