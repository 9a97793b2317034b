#pragma once
// The career's level tiles: one per level, made from a template when the levels window first
// opens; each decides once, on its first frame in a garage visit, whether its level is
// completed, in progress or locked, shows its earned stars, and starts its level when clicked.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace Kelvaro::Menu::LevelsWindow {

enum class LevelGUIState { Completed = 0, InProgress = 1, Locked = 2 };

// The sprites every tile shares, on an object above the tiles (the levels window).
class LevelGUIData : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::LevelsWindow::LevelGUIData";
    static void Reflect(platform::TypeBuilder<LevelGUIData>& type);

    std::string defaultForeground;  // face of a playable level
    std::string lockedForeground;   // face of a locked level
    std::string activeStar;         // an earned star
    std::string disabledStar;       // a star not earned
};

// One tile of the levels window; its object also carries the button that starts the level.
class LevelGUI : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::LevelsWindow::LevelGUI";
    static void Reflect(platform::TypeBuilder<LevelGUI>& type);

    static constexpr std::string_view LevelStar = "Star";

    int level = 1;  // 1-based level number
    // Scene data gives the playable look; the first frame marks completed and locked tiles.
    LevelGUIState state = LevelGUIState::InProgress;

    void Start() override;

private:
    void Initialize();
    void ApplyFace();
    void StartLevel();

    platform::Ref<LevelGUIData> _levelGUIData;  // empty: the one above the tile
    platform::Ref<platform::Image> _foreground;
    platform::Ref<platform::Text> _levelText;
    std::vector<platform::Ref<platform::Image>> _stars;
};

// On the levels window's grid: makes a tile from `_tile` for each of the career's MaxLevels
// levels, named "Level1" on, in rows of `_columns` centred on the grid, `_spacing` apart.
class LevelTiles : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Menu::LevelsWindow::LevelTiles";
    static void Reflect(platform::TypeBuilder<LevelTiles>& type);

    void Awake() override;

private:
    platform::TemplateRef _tile;
    int _columns = 5;
    platform::Vec2 _spacing{260.0f, 290.0f};
};

}  // namespace Kelvaro::Menu::LevelsWindow

template <>
struct platform::EnumNames<Kelvaro::Menu::LevelsWindow::LevelGUIState> {
    using State = Kelvaro::Menu::LevelsWindow::LevelGUIState;
    static constexpr std::array values{
        std::pair{std::string_view{"Completed"}, State::Completed},
        std::pair{std::string_view{"InProgress"}, State::InProgress},
        std::pair{std::string_view{"Locked"}, State::Locked},
    };
};
