#pragma once
// Garage controls that show the stored state they change:
//   ChoiceMarks: a row of options for one stored integer (a settings switch, the control type,
//     the car's paint) marks the option that is in effect, by look and by a mark, not by
//     colour alone.
//   CarouselDots: one dot per catalogue car; owned cars are filled, cars still to unlock are
//     rings with a lock, and the car on show is drawn larger.
//   GhostSwitch: the settings window's ghost switch, a choice stored outside the preference keys
//     that a ChoiceMarks row shows.
// The marks read what is stored every late step, so any way the value changes (a click, a
// purchase, browsing to another car) shows on the same frame.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/car_selection.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu {

// One option of a ChoiceMarks row: the object that shows it and the stored value it stands for.
struct ChoiceOption {
    static void Reflect(platform::StructBuilder<ChoiceOption>& type);
    platform::Ref<platform::GameObject> Object;
    int Value = 0;
};

// How an option looks when it is in effect and when it is not; an empty sprite leaves the
// image's own sprite, and a colour with alpha 0 leaves its own colour (the paint swatches).
struct ChoiceLook {
    static void Reflect(platform::StructBuilder<ChoiceLook>& type);
    std::string Sprite;
    platform::Color Color{0.0f};
    platform::Color LabelColor{0.0f};
};

// A choice stored somewhere other than the preference keys, read by the ChoiceMarks row whose
// `_source` is the object carrying it.
class StoredChoice {
public:
    virtual ~StoredChoice() = default;
    virtual int StoredValue() = 0;
};

class ChoiceMarks : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::ChoiceMarks";
    static void Reflect(platform::TypeBuilder<ChoiceMarks>& type);

    // The option in effect now, -1 when none is.
    int MarkedOption() const;

    void Start() override;
    void LateUpdate() override;

private:
    std::string StoredKey() const;
    int StoredValue() const;
    void Refresh();

    std::string _key;       // the stored integer, or its prefix when _indexKey is set
    std::string _indexKey;  // optional: the key whose value completes _key ("CarColor" + "CarID")
    int _default = 0;       // the value read when the key is absent
    int _otherwise = -1;    // the option marked when the stored value matches none (-1: none)
    std::vector<ChoiceOption> _options;
    // Optional: the object whose StoredChoice holds the value; _key and _indexKey are unused then.
    platform::Ref<platform::GameObject> _source;
    ChoiceLook _selected;
    ChoiceLook _plain;
    // Optional: an object moved onto the option in effect and hidden when none is; it shares
    // the options' parent and anchors.
    platform::Ref<platform::GameObject> _mark;
    int _shown = -2;  // the option last drawn as marked; -2 before the first refresh
};

class CarouselDots : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::CarouselDots";
    static void Reflect(platform::TypeBuilder<CarouselDots>& type);

    void Awake() override;
    void LateUpdate() override;

private:
    // With a catalogue and a dot template: a dot for each car of `_carSelection`'s catalogue,
    // made on creation in a row centred on this object, `_spacing` apart, named "Dot0" on.
    platform::Ref<CarSelection> _carSelection;
    platform::TemplateRef _dot;
    float _spacing = 64.0f;
    // Dot i stands for car i; each dot's first child is its lock sign.
    std::vector<platform::Ref<platform::GameObject>> _dots;
    std::string _ownedSprite;
    std::string _lockedSprite;
    float _currentScale = 1.4f;
};

// Whether career levels show the ghost of the level's best win, kept where `--ghosts` keeps it
// (the ghost store's settings, apart from the preference keys); as a StoredChoice, 1 when shown
// and 0 when not.
class GhostSwitch : public platform::Component, public StoredChoice {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::GhostSwitch";
    static void Reflect(platform::TypeBuilder<GhostSwitch>& type);

    void SetGhostsShown(bool shown);
    int StoredValue() override;

private:
    bool ReadStore() const;

    std::optional<bool> _shown;  // as the store last said: read once, and again after each change
};

void RegisterWindowStateComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Menu
