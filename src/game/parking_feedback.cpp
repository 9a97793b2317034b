/*
 * Tells the player how a park is going, through an outline drawn on the bay and a short written
 * hint. Update drives it: it finds the played level and the car, swaps the outline as the car gets
 * in or out, and times how long the car has stood. Once that time is long enough, HintFor measures
 * the wheels against the bay and ShowHint puts its answer on screen. ShowOutline and ShowHint
 * remember what they showed last and return early when nothing changed, so Update can call them
 * every frame.
 */
#include "game/parking_feedback.h"

#include <cmath>
#include <vector>

#include "game/level_popups.h"
#include "platform/base/log.h"
#include "platform/geometry/shapes.h"
#include "platform/render/components.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/vehicle_controller.h"

namespace Kelvaro::Game {
namespace {

using platform::Vec3;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

const platform::Color kOutside{1.0f, 0.82f, 0.4f, 1.0f};  // amber
const platform::Color kInside{0.02f, 0.84f, 0.63f, 1.0f};  // green

// A flat strip of the given size lying on the bay, `centre` in the bay's frame.
void Strip(platform::Engine& engine, platform::GameObject& parent, Vec3 centre, float width, float length,
           platform::Color color) {
    // Parsed on the first call and reused for later strips. The plane is one unit square, so the
    // local scale set below is directly the strip's width and length.
    static const platform::MeshSource plane = [] {
        platform::MeshSource source;
        source.shape = platform::Json{{"shape", "plane"}, {"size", {1, 1}}};
        if (auto desc = platform::geometry::ParseShapeDesc(source.shape)) source.desc = *desc;
        return source;
    }();
    platform::GameObject& strip = engine.CreateObject("Strip", &parent.transform());
    strip.transform().SetLocalPosition(centre);
    strip.transform().SetLocalScale({width, 1.0f, length});
    auto& mesh = strip.AddComponent<platform::MeshRenderer>();
    mesh.mesh = plane;
    mesh.materials = {platform::Material{}};
    mesh.materials[0].color = color;
    mesh.materials[0].emissive = platform::Color(Vec3(color) * 0.35f, 1.0f);
    mesh.castShadows = false;
}

}  // namespace

void ParkingFeedback::Reflect(platform::TypeBuilder<ParkingFeedback>& type) {
    type.Field("_hintTemplate", &ParkingFeedback::_hintTemplate);
}

void ParkingFeedback::Update() {
    // The played level and the car are looked up again only while missing, and then at most once
    // a second: a search walks the whole city.
    const double now = engine().time().time();
    if ((!_level || !_car) && now >= _nextSearch) {
        _nextSearch = now + 1.0;
        if (!_car) _car = VehicleController::FindFirst(gameObject().scene());
        // PlayedLevel is asked only while no level is held. A new level starts the standing time
        // afresh, and _level must be set before BuildOutline, which reads the bay's size from it.
        if (ParkingLogic* level = _level ? nullptr : PlayedLevel(gameObject().scene())) {
            _level = level;
            _standing = 0.0;
            if (level->bay) BuildOutline(*level->bay);
        }
    }
    ParkingLogic* level = _level.get();
    // Without an active level the hint goes away, while the outline keeps the state it had.
    if (!level || !level->isActiveAndEnabled()) return ShowHint({});
    ShowOutline(level->CarInBay());
    const VehicleController* car = _car.get();
    // Standing: slow, and where it stood the frame before (a car set down elsewhere starts again).
    const Vec3 at = car ? car->transform().position() : Vec3{0.0f};
    // The distance test is per frame: at 1 km/h and 60 frames a second a car moves about 5 mm, far
    // below 0.05, so only a jump in position fails it.
    const bool standing = car && std::abs(car->SpeedKmh()) < StandingKmh && glm::length(at - _lastPosition) < 0.05f;
    _lastPosition = at;
    // Any frame of motion, or a result other than Playing, drops the count to zero, which also
    // clears the hint below.
    _standing = standing && level->result() == platform::vehicle::LevelResult::Playing
                    ? _standing + engine().time().deltaTime()
                    : 0.0;
    ShowHint(_standing >= StandSeconds ? HintFor(*level) : std::string());
}

void ParkingFeedback::BuildOutline(platform::GameObject& bay) {
    for (platform::Ref<platform::GameObject>* group : {&_dashed, &_whole})
        if (*group) engine().Destroy(**group);
    const ParkingLogic& level = *_level;
    // Pulled in by half a line, so the strip's outer edge falls on the bay's edge. A bay 3 m wide
    // gives 1.43, and the strip covers 1.36 to 1.50.
    const float halfX = level.baySize.x * 0.5f - LineMetres * 0.5f;
    const float halfZ = level.baySize.z * 0.5f - LineMetres * 0.5f;
    constexpr float lift = 0.012f;  // over the bay's paint and its white lines
    platform::GameObject& dashed = engine().CreateObject("OutlineDashed", &bay.transform());
    platform::GameObject& whole = engine().CreateObject("OutlineSolid", &bay.transform());
    // The four sides: centre, along which axis, how long.
    struct Side {
        Vec3 centre;
        bool alongZ;
        float length;
    };
    const Side sides[] = {{{-halfX, lift, 0.0f}, true, 2.0f * halfZ},
                          {{halfX, lift, 0.0f}, true, 2.0f * halfZ},
                          {{0.0f, lift, -halfZ}, false, 2.0f * halfX},
                          {{0.0f, lift, halfZ}, false, 2.0f * halfX}};
    for (const Side& side : sides) {
        const Vec3 axis = side.alongZ ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        const auto strip = [&](platform::GameObject& group, Vec3 at, float length, platform::Color color) {
            Strip(engine(), group, at, side.alongZ ? LineMetres : length, side.alongZ ? length : LineMetres, color);
        };
        // Sides run between the centres of the corner squares; one more line width fills the
        // corners, so 2.86 becomes the full 3 m.
        strip(whole, side.centre, side.length + LineMetres, kInside);
        // A row of n dashes has n - 1 gaps, hence the extra gap in the sum: a side of 2.86 m gives
        // 3.26, so 3 dashes. At least two keeps the pitch below from dividing by zero.
        const int dashes = std::max(2, static_cast<int>(std::round((side.length + GapMetres) / (DashMetres + GapMetres))));
        // The dashes keep their length and the gaps stretch or shrink, so that the first and last
        // dash end flush with the side. Here the pitch is 2.26 / 2 = 1.13 m, leaving gaps of 0.53
        // m.
        const float pitch = (side.length - DashMetres) / static_cast<float>(dashes - 1);
        for (int i = 0; i < dashes; ++i)
            strip(dashed, side.centre + axis * (-side.length * 0.5f + DashMetres * 0.5f + pitch * static_cast<float>(i)),
                  DashMetres, kOutside);
    }
    _dashed = &dashed;
    _whole = &whole;
    _solid = true;  // so that the first ShowOutline sets both groups
    ShowOutline(false);
}

void ParkingFeedback::ShowOutline(bool solid) {
    if (solid == _solid) return;
    _solid = solid;
    if (_dashed) _dashed->SetActive(!solid);
    if (_whole) _whole->SetActive(solid);
}

std::string ParkingFeedback::HintFor(const ParkingLogic& level) const {
    const VehicleController* car = _car.get();
    const platform::GameObject* bay = level.bay.get();
    if (!car || !bay || level.CarInBay()) return {};
    const platform::Transform& frame = bay->transform();
    const Vec3 half = level.baySize * 0.5f;
    const Vec3 centre = frame.InverseTransformPoint(car->transform().position());
    if (std::abs(centre.x) > half.x + NearMetres || std::abs(centre.z) > half.z + NearMetres) return {};
    // How far the wheels stand over the lines, along the bay and across it.
    float overAlong = 0.0f;  // signed, the largest: + past the bay's +Z end
    float overAcross = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const Vec3 local = frame.InverseTransformPoint(car->Wheel(i).contactPoint);
        const float along = std::abs(local.z) - half.z;
        // Starting from zero, only wheels past an end count, and the farthest one wins. With
        // wheels 0.3 m past +Z and 0.1 m past -Z the result stays +0.3.
        if (along > std::abs(overAlong)) overAlong = std::copysign(along, local.z);
        overAcross = std::max(overAcross, std::abs(local.x) - half.x);
    }
    const Vec3 heading = glm::inverse(frame.rotation()) * car->transform().forward();
    // Absolute values measure the angle from the bay's long axis as 0 to 90 degrees, so parking
    // nose first or tail first makes no difference.
    const float degrees = glm::degrees(std::atan2(std::abs(heading.x), std::abs(heading.z)));
    // Tested first, because moving straight ahead or back does not turn a crooked car. A crooked
    // car with no wheel over a side line falls through to the hints below.
    if (degrees > CrookedDegrees && overAcross > 0.0f) return "Straighten up: the car stands crooked in the bay";
    if (overAlong != 0.0f) {
        // Out at the end the car's nose points to: back up; out behind it: pull forward.
        const bool ahead = (overAlong > 0.0f) == (heading.z > 0.0f);
        return ahead ? "Back up a little: the front wheels are over the line"
                     : "Pull forward a little: the rear wheels are not in yet";
    }
    if (overAcross > 0.0f) return "Move over: the wheels on one side are over the line";
    // Reached when no wheel contact is over a line although CarInBay said no; there is no
    // direction to suggest then.
    return {};
}

void ParkingFeedback::ShowHint(const std::string& hint) {
    if (hint == _shownHint) return;
    // Stored before the template is loaded, so a template that fails is tried again only when the
    // text changes, not every frame.
    _shownHint = hint;
    if (!_hint && !hint.empty()) {
        std::vector<std::string> errors;
        const platform::TemplateRef source = engine().templates().Get(_hintTemplate, errors);
        for (const std::string& error : errors) engine().log().Warning(error);
        if (source) _hint = &engine().Instantiate(*source);
    }
    platform::GameObject* shown = _hint.get();
    if (!shown) return;
    platform::Transform* label = shown->transform().Find("Panel/Label");
    if (auto* text = label ? label->gameObject().GetComponent<platform::Text>() : nullptr) text->text = hint;
    shown->SetActive(!hint.empty());
}

void RegisterParkingFeedback(platform::ComponentRegistry& registry) { registry.Add<ParkingFeedback>(); }

}  // namespace Kelvaro::Game
