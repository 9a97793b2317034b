/*
 * Lays out the grid of level tiles and sets each one up from the stored preferences.
 * LevelTiles::Awake makes the tiles and hands each its number. In its own Start a LevelGUI reads
 * the completed and star keys to settle its state, paints its stars, adds a click listener unless
 * it is locked, and last picks its face. Levels count from 1 on screen but from 0 in the store, so
 * level n is kept under index n - 1. A click stores the chosen index and then sends the load
 * event.
 */
#include "menu/levels_window/level_gui.h"

#include <algorithm>
#include <string>

#include "core/career.h"
#include "core/events.h"
#include "core/pref_keys.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace Kelvaro::Menu::LevelsWindow {

void LevelGUIData::Reflect(platform::TypeBuilder<LevelGUIData>& type) {
    type.Field("defaultForeground", &LevelGUIData::defaultForeground)
        .Field("lockedForeground", &LevelGUIData::lockedForeground)
        .Field("activeStar", &LevelGUIData::activeStar)
        .Field("disabledStar", &LevelGUIData::disabledStar);
}

void LevelGUI::Reflect(platform::TypeBuilder<LevelGUI>& type) {
    type.Field("_levelGUIData", &LevelGUI::_levelGUIData)
        .Field("_foreground", &LevelGUI::_foreground)
        .Field("_levelText", &LevelGUI::_levelText)
        .Field("_stars", &LevelGUI::_stars)
        .Field("level", &LevelGUI::level)
        .Field("state", &LevelGUI::state);
}

void LevelGUI::Start() {
    if (!_levelGUIData) _levelGUIData = gameObject().GetComponentInParent<LevelGUIData>();
    // ApplyFace comes second: it needs the state settled here, and on a locked tile it clears the
    // number that Initialize has just written.
    Initialize();
    ApplyFace();
}

void LevelGUI::Initialize() {
    const platform::PreferenceStore& prefs = engine().prefs();
    // A tile numbered below 1 has no level behind it; keep it shut rather than build negative keys.
    const bool numbered = level >= 1;
    // Only the presence of the key counts, not its value. Level 3 is completed if index 2 exists,
    // and locked if index 1 does not; level 1 has no predecessor to wait for.
    if (numbered && prefs.HasKey(PrefKeys::Indexed(PrefKeys::Completed, level - 1))) state = LevelGUIState::Completed;
    // Runs second so that it wins: a completed level stays locked behind an unfinished one.
    if (!numbered || (level > 1 && !prefs.HasKey(PrefKeys::Indexed(PrefKeys::Completed, level - 2))))
        state = LevelGUIState::Locked;

    if (platform::Text* text = _levelText.get()) text->text = std::to_string(level);

    // With 2 stars earned, slots 0 and 1 show activeStar and the remaining slots disabledStar.
    const int earned = numbered ? prefs.GetInt(PrefKeys::Indexed(LevelStar, level - 1), 0) : 0;
    if (const LevelGUIData* data = _levelGUIData.get())
        for (std::size_t slot = 0; slot < _stars.size(); ++slot)
            if (platform::Image* star = _stars[slot].get())
                star->sprite = static_cast<int>(slot) < earned ? data->activeStar : data->disabledStar;

    // A locked tile gets no listener at all, since StartLevel itself does not look at the state.
    if (state != LevelGUIState::Locked)
        if (platform::Button* button = gameObject().GetComponent<platform::Button>())
            button->AddListener([this] { StartLevel(); });
}

void LevelGUI::ApplyFace() {
    const LevelGUIData* data = _levelGUIData.get();
    platform::Image* face = _foreground.get();
    if (state == LevelGUIState::Locked) {
        if (face && data) face->sprite = data->lockedForeground;
        if (platform::Text* text = _levelText.get()) text->text.clear();
    } else if (face && data) {
        face->sprite = data->defaultForeground;
    }
}

void LevelGUI::StartLevel() {
    // Stored before the event goes out, so that a handler reading LevelID finds the level just
    // clicked.
    engine().prefs().SetInt(PrefKeys::LevelID, level - 1);
    SceneEvents::SendLoadLevels();
}

void LevelTiles::Reflect(platform::TypeBuilder<LevelTiles>& type) {
    type.Field("_tile", &LevelTiles::_tile).Field("_columns", &LevelTiles::_columns).Field("_spacing", &LevelTiles::_spacing);
}

void LevelTiles::Awake() {
    if (!_tile) return;
    const int columns = std::max(_columns, 1);
    // Rounds up so that a part-filled last row counts: 12 tiles in 5 columns give (12 + 4) / 5 = 3
    // rows.
    const int rows = (MaxLevels + columns - 1) / columns;
    for (int i = 0; i < MaxLevels; ++i) {
        platform::GameObject& tile = engine().Instantiate(*_tile, &transform(), {{"level", i + 1}});
        tile.SetName("Level" + std::to_string(i + 1));
        // Offsets are measured from the middle of the grid. With 5 columns and 3 rows, tile 0 gets
        // column -2 and row 1, and tile 7 gets 0 and 0, the exact centre.
        const float column = static_cast<float>(i % columns) - static_cast<float>(columns - 1) / 2.0f;
        const float row = static_cast<float>(rows - 1) / 2.0f - static_cast<float>(i / columns);
        if (auto* rect = tile.GetComponent<platform::RectTransform>()) rect->anchoredPosition = {column * _spacing.x, row * _spacing.y};
    }
}

}  // namespace Kelvaro::Menu::LevelsWindow
