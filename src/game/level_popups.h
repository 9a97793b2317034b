#pragma once
// How a career level ends and what the player sees of it, beside the parking logic of the car
// template (platform/vehicle/parking_logic.h), which decides the outcome:
//   - DeathZoneCollision on the car announces a death zone entered (GameplayEvents);
//     DeathZoneResponse beside it fails the level or, in free driving, puts the car back;
//   - FailedLevelStatsPopUp marks on the failure window why the level was lost;
//   - LevelReport fills a finish or failure window from the level's result and pays a win;
//   - LeaveLevelPopup, opened by PauseButton and closed by LeaveCancelButton;
//   - CarFlip sets an overturned car upright;
//   - LevelHud shows the time left and the touches out of the limit while driving;
//   - FinishedLevelStatsPopUp and LevelStatusPopUp mark windows whose content is scene data.
#include <string>
#include <string_view>
#include <vector>

#include "core/popup.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace platform::vehicle {
class ParkingLogic;
}

namespace Kelvaro::Menu {
class DollarWallet;
}

namespace Kelvaro::Game {

// The highlight of the reason a level was lost.
inline constexpr platform::Color FailureHighlight{1.0f, 0.0f, 0.0f, 1.0f};

// The career level being played: the scene's first active parking logic, or null in free driving.
platform::vehicle::ParkingLogic* PlayedLevel(const platform::Scene& scene);

class DeathZoneCollision : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::DeathZoneCollision";
    static void Reflect(platform::TypeBuilder<DeathZoneCollision>& type);

    static constexpr std::string_view DeathZoneTag = "DeathZone";

    void OnTriggerEnter(platform::Collider& other) override;

private:
    const std::string _deathZoneTag{DeathZoneTag};
};

// On the car: a death zone fails the career level being played, with its own reason; in free
// driving (no level) the screen fades out over the splash, the car goes back to where it was
// spawned, and a notice says why ("Back to the start: " and what happened in that zone) as the
// screen fades in again. The notice is an instance of `_noticeTemplate` (a canvas with a full
// screen "Fade" image and a "Panel" holding a "Label"), made on the first fall.
class DeathZoneResponse : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::DeathZoneResponse";
    static void Reflect(platform::TypeBuilder<DeathZoneResponse>& type);

    static constexpr double FadeSeconds = 0.6;
    static constexpr double NoticeSeconds = 2.5;  // the notice stays up this long after the fade in

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(platform::Collider& other) override;
    // While the car is on its way back (the fade and the notice).
    bool returning() const { return _returning; }

private:
    void Entered();
    platform::TimedRoutine BackToStart();
    platform::GameObject* Notice();
    void SetFade(float alpha);

    std::string _noticeTemplate = "UI/DeathZoneNotice";
    platform::Vec3 _spawnPosition{0.0f};
    platform::Quat _spawnRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::string _words;  // of the death zone last entered
    bool _returning = false;
    platform::Ref<platform::GameObject> _notice;
};


class FailedLevelStatsPopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::FailedLevelStatsPopUp";
    static void Reflect(platform::TypeBuilder<FailedLevelStatsPopUp>& type);

    // Fewer touches than this lost the level on time.
    static constexpr int TouchesThatFail = 3;

    void Start() override;

private:
    void SetTime();
    void SetTouch();

    platform::Ref<platform::Text> _timeText;
    std::vector<platform::Ref<platform::Text>> _timeRelatedText;
    platform::Ref<platform::Image> _timeFrame;
    platform::Ref<platform::Text> _touchText;
    std::vector<platform::Ref<platform::Text>> _touchRelatedText;
    platform::Ref<platform::Image> _touchFrame;
    std::int32_t _collisions = 0;
};

// Fills a result window when it opens: this run's stars (lit ones filled, the others drawn as
// outlines, and said in words) and what cost the ones missing, the best stars stored, the time,
// the touches, the dollars paid, and for a loss the reason. A win is paid once, through the
// wallet.
class LevelReport : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LevelReport";
    static void Reflect(platform::TypeBuilder<LevelReport>& type);

    void OnEnable() override;

private:
    void ShowWin(const platform::vehicle::ParkingLogic& level);
    void ShowLoss(const platform::vehicle::ParkingLogic& level);
    void Pay(const platform::vehicle::ParkingLogic& level);

    std::vector<platform::Ref<platform::Image>> _stars;
    platform::Color _litStar{1.0f, 0.82f, 0.4f, 1.0f};
    platform::Color _unlitStar{0.35f, 0.38f, 0.45f, 1.0f};
    std::string _litSprite = "shape:star size:64";
    std::string _unlitSprite = "shape:star size:64 border:6";
    platform::Ref<platform::Text> _starsText;
    platform::Ref<platform::Text> _bestText;
    platform::Ref<platform::Text> _timeText;
    platform::Ref<platform::Text> _touchesText;
    platform::Ref<platform::Text> _dollarsText;
    platform::Ref<platform::Text> _reasonText;
    platform::Ref<platform::Text> _starsLostText;  // why a win has fewer than three
    std::vector<platform::Ref<platform::GameObject>> _statsRows;  // hidden when the reason is a death zone
    platform::Ref<Menu::DollarWallet> _wallet;
    bool _paid = false;
    int _dollarsPaid = 0;
};

// The pause dialog: its scene data words it for a career level; in free driving, where no run
// is lost, it takes the free-driving title and message.
class LeaveLevelPopup : public PopUp {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LeaveLevelPopup";
    static void Reflect(platform::TypeBuilder<LeaveLevelPopup>& type);

    void Start() override;
    void OnDestroy() override;

private:
    platform::Ref<platform::Text> _title;
    platform::Ref<platform::Text> _message;
    std::string _freeDrivingTitle = "LEAVE FREE DRIVING?";
    std::string _freeDrivingMessage = "Back to the garage. The coins you have found stay yours.";
};

class PauseButton : public platform::Component, public IShowPopUpButton {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::PauseButton";
    static void Reflect(platform::TypeBuilder<PauseButton>& type);

    void ShowPopUp() override;
};

class LeaveCancelButton : public platform::Component, public IHidePopUpButton {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LeaveCancelButton";
    static void Reflect(platform::TypeBuilder<LeaveCancelButton>& type);

    void HidePopUp() override;
};

class CarFlip : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::CarFlip";
    static void Reflect(platform::TypeBuilder<CarFlip>& type);

    // Upright again, facing the world's forward, when turned over further than the threshold.
    void Flip();

    void Start() override;

private:
    float _flipMagnitude = 0.5f;  // 0..1: how far past its side the car must lie
    platform::Ref<platform::GameObject> _car;
};

// Time left of the level's limit, in words and as a bar that drains, and touches out of the
// limit, for the HUD; both turn to the warning colour near the end. The level-only pieces hide
// in free driving.
class LevelHud : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LevelHud";
    static void Reflect(platform::TypeBuilder<LevelHud>& type);

    void Start() override;
    void Update() override;

private:
    platform::Ref<platform::Text> _timeLeftText;
    platform::Ref<platform::Image> _timeBar;  // filled by the share of the time left
    platform::Ref<platform::Text> _touchesText;
    std::vector<platform::Ref<platform::GameObject>> _careerOnly;
    platform::Color _warningColor{1.0f, 0.35f, 0.3f, 1.0f};  // the last ten seconds, the last touch
    platform::Color _normalColor{1.0f};
    platform::Color _barColor{0.32f, 0.72f, 0.53f, 1.0f};
    // The level being played, found once: searching the scene every frame costs with its size.
    platform::Ref<platform::vehicle::ParkingLogic> _level;
};

class FinishedLevelStatsPopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::FinishedLevelStatsPopUp";
    static void Reflect(platform::TypeBuilder<FinishedLevelStatsPopUp>&) {}
};

class LevelStatusPopUp : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::LevelStatusPopUp";
    static void Reflect(platform::TypeBuilder<LevelStatusPopUp>&) {}
};

void RegisterLevelPopupComponents(platform::ComponentRegistry& registry);

// "1:05" for 65.4 seconds.
std::string FormatClock(float seconds);

// What cost a win its missing stars: "A clean park in good time" for three, else each cause,
// "1 touch: -1 star" and "Parked late (0:48 of 1:00): -1 star", one a line.
std::string StarsLost(int touches, float elapsed, float timeLimit);

}  // namespace Kelvaro::Game
