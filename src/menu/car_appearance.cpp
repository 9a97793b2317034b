/*
 * Writes car colours to the preference store from two sides. CarLoad's Start saves the factory
 * colours under keys ending in the car's index, so that index must be set before the first frame.
 * ColorPicker saves a palette number under the stored car number and repaints the player's car.
 */
#include "menu/car_appearance.h"

#include "core/pref_keys.h"
#include "platform/prefs/preference_store.h"

void CarLoad::Reflect(platform::TypeBuilder<CarLoad>& type) {
    type.Field("_index", &CarLoad::_index)
        .Field("_carFrameRenderers", &CarLoad::_carFrameRenderers)
        .Field("_mirrorRenderers", &CarLoad::_mirrorRenderers)
        .Field("_neon", &CarLoad::_neon)
        .Operation("SetIndex", &CarLoad::SetIndex);
}

void CarLoad::Start() {
    using namespace Kelvaro::PrefKeys;
    // Only the first renderer of each list speaks for the factory look.
    if (!_carFrameRenderers.empty()) RecordColor(_carFrameRenderers.front().SlotMaterial(), DH, DS, DV);
    if (!_mirrorRenderers.empty()) RecordColor(_mirrorRenderers.front().SlotMaterial(), DWindowH, DWindowS, DWindowV);
    if (_neon) RecordColor(&_neon->material, DNH, DNS, DNV);

    const platform::Transform& root = transform();
    if (root.childCount() > 0) {
        _body = &root.GetChild(0);
        // Keeps the body's local position as it is on the first frame, before later movement can
        // change it.
        _startBody = _body->localPosition();
    }
    if (root.childCount() > 1) {
        const platform::Transform& mounts = root.GetChild(1);
        // Stops at the shorter of the two: with three mounts the fourth entry stays null, so users
        // of WheelParents have to allow for null.
        for (std::size_t i = 0; i < _wheelParents.size() && i < mounts.childCount(); ++i)
            _wheelParents[i] = &mounts.GetChild(i);
    }
}

void CarLoad::RecordColor(const platform::Material* material, std::string_view h, std::string_view s,
                          std::string_view v) const {
    // A car without this material writes nothing, and values already stored under its keys remain.
    if (!material) return;
    const platform::Vec3 hsv = platform::RgbToHsv(material->color);
    auto& prefs = engine().prefs();
    prefs.SetFloat(Kelvaro::PrefKeys::Indexed(h, _index), hsv.x);
    prefs.SetFloat(Kelvaro::PrefKeys::Indexed(s, _index), hsv.y);
    prefs.SetFloat(Kelvaro::PrefKeys::Indexed(v, _index), hsv.z);
}

void ColorPicker::Reflect(platform::TypeBuilder<ColorPicker>& type) {
    type.Field("Colors", &ColorPicker::Colors).Operation("SetColor", &ColorPicker::SetColor);
}

void ColorPicker::SetColor(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= Colors.size()) return;
    // The car and its loader are looked up before anything is stored, so a number is saved only
    // when the repaint can follow. With id 3 and stored car 2, 3 goes under the paint key of car
    // 2.
    const platform::GameObject* player = gameObject().scene().FindWithTag("Player");
    auto* loader = player ? player->GetComponentInChildren<platform::vehicle::ColorLoader>() : nullptr;
    if (!loader) return;

    auto& prefs = engine().prefs();
    const int car = prefs.GetInt(Kelvaro::PrefKeys::CarID, 0);
    if (car < 0) return;  // not a car number: no key to store it under
    prefs.SetInt(Kelvaro::PrefKeys::Indexed(Kelvaro::PrefKeys::CarColor, car), id);
    loader->ApplyColor(Colors[static_cast<std::size_t>(id)]);
}
