#pragma once
// How a car looks: CarLoad records a car's factory paint, glass and neon colours on its
// first frame and finds its body and wheel mounts; ColorPicker stores the chosen paint
// number and repaints the player's car at once through its colour loader.
//
// Car template layout: the root carries CarLoad (before ColorLoader, so the factory paint is
// recorded before a stored one is applied); child 0 is the body, child 1 holds the four
// wheel mounts as its first children, child 2 holds the neon projector.
#include <array>
#include <string_view>
#include <vector>

#include "platform/render/components.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/color_loader.h"

// One renderer of a car and the material slot on it that matters (-1 means slot 0).
class VehicleRenderer {
public:
    static void Reflect(platform::StructBuilder<VehicleRenderer>& type) {
        type.Field("Render", &VehicleRenderer::_render).Field("MeshIndex", &VehicleRenderer::_meshIndex);
    }

    platform::MeshRenderer* Render() const { return _render.get(); }
    int MeshIndex() const { return _meshIndex; }
    // The material in that slot; null without a renderer or for a slot it does not have.
    platform::Material* SlotMaterial() const { return _render ? _render->material(_meshIndex) : nullptr; }

private:
    platform::Ref<platform::MeshRenderer> _render;
    int _meshIndex = -1;
};

class CarLoad : public platform::Component {
public:
    static constexpr std::string_view TypeName = "CarLoad";
    static void Reflect(platform::TypeBuilder<CarLoad>& type);

    void SetIndex(int index) { _index = index; }
    int GetIndex() const { return _index; }

    platform::Transform* Body() const { return _body; }
    const std::array<platform::Transform*, 4>& WheelParents() const { return _wheelParents; }
    const platform::Vec3& StartBody() const { return _startBody; }

    void Start() override;

private:
    // Stores the material's colour as hue, saturation and value under prefix + "H"/"S"/"V" + index.
    void RecordColor(const platform::Material* material, std::string_view h, std::string_view s,
                     std::string_view v) const;

    int _index = 0;
    std::vector<VehicleRenderer> _carFrameRenderers;
    std::vector<VehicleRenderer> _mirrorRenderers;
    platform::Ref<platform::Projector> _neon;
    platform::Transform* _body = nullptr;
    std::array<platform::Transform*, 4> _wheelParents{};
    platform::Vec3 _startBody{0.0f};
};

// The paint picker. Scene bindings call SetColor with a palette number.
class ColorPicker : public platform::Component {
public:
    static constexpr std::string_view TypeName = "ColorPicker";
    static void Reflect(platform::TypeBuilder<ColorPicker>& type);

    std::vector<platform::Color> Colors;

    // Stores `id` under "CarColor" + the stored "CarID" and repaints the car tagged "Player"
    // through its colour loader; an id outside the palette, or no such car, changes nothing.
    void SetColor(int id);
};
