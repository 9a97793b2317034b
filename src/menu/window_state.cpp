/*
 * Keeps the marks in the garage's windows in step with what is stored, by polling instead of
 * listening for changes. ChoiceMarks looks up the current value every frame, from another
 * component or straight from the preferences, and repaints when a different option is marked.
 * CarouselDots makes a dot per car and rereads ownership and the current car every frame.
 * GhostSwitch is a value source that such marks can poll, so it remembers its answer between
 * writes.
 */
#include "menu/window_state.h"

#include "core/pref_keys.h"
#include "platform/prefs/ghost_store.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace Kelvaro::Menu {

void ChoiceOption::Reflect(platform::StructBuilder<ChoiceOption>& type) {
    type.Field("Object", &ChoiceOption::Object).Field("Value", &ChoiceOption::Value);
}

void ChoiceLook::Reflect(platform::StructBuilder<ChoiceLook>& type) {
    type.Field("Sprite", &ChoiceLook::Sprite).Field("Color", &ChoiceLook::Color).Field("LabelColor", &ChoiceLook::LabelColor);
}

void ChoiceMarks::Reflect(platform::TypeBuilder<ChoiceMarks>& type) {
    type.Field("_key", &ChoiceMarks::_key)
        .Field("_indexKey", &ChoiceMarks::_indexKey)
        .Field("_default", &ChoiceMarks::_default)
        .Field("_otherwise", &ChoiceMarks::_otherwise)
        .Field("_options", &ChoiceMarks::_options)
        .Field("_source", &ChoiceMarks::_source)
        .Field("_selected", &ChoiceMarks::_selected)
        .Field("_plain", &ChoiceMarks::_plain)
        .Field("_mark", &ChoiceMarks::_mark);
}

std::string ChoiceMarks::StoredKey() const {
    // With an index key, the choice is kept per item: if that key holds 2, the value is read under
    // _key indexed with 2. A missing index counts as 0.
    if (_indexKey.empty()) return _key;
    return PrefKeys::Indexed(_key, engine().prefs().GetInt(_indexKey, 0));
}

int ChoiceMarks::StoredValue() const {
    // A source carrying a StoredChoice takes precedence; the keys and _default matter only without
    // one.
    if (platform::GameObject* source = _source.get())
        if (auto* choice = source->GetComponent<StoredChoice>()) return choice->StoredValue();
    return engine().prefs().GetInt(StoredKey(), _default);
}

int ChoiceMarks::MarkedOption() const {
    const int value = StoredValue();
    // If two options share a value, the first is marked. With no match _otherwise decides, and an
    // index past the end becomes -1, meaning none.
    for (std::size_t i = 0; i < _options.size(); ++i)
        if (_options[i].Value == value) return static_cast<int>(i);
    return _otherwise < static_cast<int>(_options.size()) ? _otherwise : -1;
}

void ChoiceMarks::Start() { Refresh(); }

void ChoiceMarks::LateUpdate() { Refresh(); }

namespace {

// An empty sprite or a colour with zero alpha means "leave as it is". Whatever the selected look
// changes, the plain look must therefore set too, or an option keeps its selected appearance after
// losing the mark.
void Apply(const ChoiceLook& look, platform::GameObject& option) {
    if (auto* image = option.GetComponent<platform::Image>()) {
        if (!look.Sprite.empty()) image->sprite = look.Sprite;
        if (look.Color.a > 0.0f) image->color = look.Color;
    }
    if (look.LabelColor.a > 0.0f)
        if (auto* label = option.GetComponentInChildren<platform::Text>()) label->color = look.LabelColor;
}

}  // namespace

void ChoiceMarks::Refresh() {
    const int marked = MarkedOption();
    // Runs every frame, so the work stops here while the same option stays marked.
    if (marked == _shown) return;
    _shown = marked;
    for (std::size_t i = 0; i < _options.size(); ++i)
        if (platform::GameObject* option = _options[i].Object.get())
            Apply(static_cast<int>(i) == marked ? _selected : _plain, *option);

    platform::GameObject* mark = _mark.get();
    if (!mark) return;
    platform::GameObject* on = marked >= 0 ? _options[static_cast<std::size_t>(marked)].Object.get() : nullptr;
    auto* from = on ? on->GetComponent<platform::RectTransform>() : nullptr;
    auto* to = mark->GetComponent<platform::RectTransform>();
    // An option 100 wide at x 40 with pivot 0 has its centre at 90. A mark 120 wide with pivot 0
    // lands at 40 + 0 - 0.5 * 20 = 30 and spans 30 to 150, again centred on 90. This relies on
    // both being anchored alike under the same parent.
    if (from && to) {
        // Centred on the option whatever the two sizes are.
        to->anchoredPosition = from->anchoredPosition + (to->pivot - from->pivot) * from->sizeDelta +
                               (to->pivot - platform::Vec2{0.5f}) * (to->sizeDelta - from->sizeDelta);
    }
    // Hidden when no option is marked or either side has no rectangle to place it by.
    mark->SetActive(from && to);
}

void CarouselDots::Reflect(platform::TypeBuilder<CarouselDots>& type) {
    type.Field("_carSelection", &CarouselDots::_carSelection)
        .Field("_dot", &CarouselDots::_dot)
        .Field("_spacing", &CarouselDots::_spacing)
        .Field("_dots", &CarouselDots::_dots)
        .Field("_ownedSprite", &CarouselDots::_ownedSprite)
        .Field("_lockedSprite", &CarouselDots::_lockedSprite)
        .Field("_currentScale", &CarouselDots::_currentScale);
}

void CarouselDots::Awake() {
    // Without a template or a carousel none are made, and LateUpdate works with the dots _dots
    // already holds.
    if (!_dot || !_carSelection) return;
    const std::size_t cars = _carSelection->_carsData.size();
    for (std::size_t i = 0; i < cars; ++i) {
        platform::GameObject& dot = engine().Instantiate(*_dot, &transform());
        dot.SetName("Dot" + std::to_string(i));
        // Centres the row: 4 cars give offsets -1.5, -0.5, 0.5 and 1.5, each times _spacing.
        const float offset = static_cast<float>(i) - static_cast<float>(cars - 1) / 2.0f;
        if (auto* rect = dot.GetComponent<platform::RectTransform>()) rect->anchoredPosition = {offset * _spacing, 0.0f};
        _dots.emplace_back(&dot);
    }
}

void CarouselDots::LateUpdate() {
    const auto& prefs = engine().prefs();
    const int current = prefs.GetInt(PrefKeys::CarIndex, 0);
    for (std::size_t i = 0; i < _dots.size(); ++i) {
        platform::GameObject* dot = _dots[i].get();
        if (!dot) continue;
        // A dot's position in _dots is its car's index, so the order of the list must match the
        // catalogue.
        const int car = static_cast<int>(i);
        // Car 0 is always owned, whatever the store says.
        const bool owned = car == 0 || prefs.GetInt(PrefKeys::Indexed(PrefKeys::BoughtCar, car), 0) == 1;
        if (auto* image = dot->GetComponent<platform::Image>()) image->sprite = owned ? _ownedSprite : _lockedSprite;
        // The dot's first child, if it has one, shows only while the car is not owned.
        if (dot->transform().childCount() > 0) dot->transform().GetChild(0).gameObject().SetActive(!owned);
        dot->transform().SetLocalScale(platform::Vec3{car == current ? _currentScale : 1.0f});
    }
}

void GhostSwitch::Reflect(platform::TypeBuilder<GhostSwitch>& type) {
    type.Operation("SetGhostsShown", &GhostSwitch::SetGhostsShown);
}

bool GhostSwitch::ReadStore() const { return platform::GhostStore(engine().prefs(), engine().log()).enabled(); }

void GhostSwitch::SetGhostsShown(bool shown) {
    platform::GhostStore(engine().prefs(), engine().log()).SetEnabled(shown);
    // Read back: a store that cannot be written keeps what it had, and the marks say so.
    _shown = ReadStore();
}

int GhostSwitch::StoredValue() {
    // Read from the store on the first call only; afterwards SetGhostsShown alone renews the
    // remembered value.
    if (!_shown) _shown = ReadStore();
    return *_shown ? 1 : 0;
}

void RegisterWindowStateComponents(platform::ComponentRegistry& registry) {
    registry.Add<ChoiceMarks>();
    registry.Add<CarouselDots>();
    registry.Add<GhostSwitch>();
}

}  // namespace Kelvaro::Menu
