/*
 * Handles how a level is lost, won or left, and what the player reads about it. PlayedLevel tells
 * a career level from free driving, and several components ask it instead of keeping a mode of
 * their own. A fall travels as an event from DeathZoneCollision to DeathZoneResponse, which hands
 * it to the level or, in free driving, brings the car back to its spawn pose. The pause and cancel
 * buttons reach the leave dialog by events too. LevelReport reads the result as it is enabled, so
 * the level must be decided before its window is shown.
 */
#include "game/level_popups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/events.h"
#include "core/pref_keys.h"
#include "core/wallet.h"
#include "platform/base/log.h"
#include "platform/physics/components/collider.h"
#include "platform/prefs/preference_store.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/template_keys.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/compat/charconv.h"

namespace Kelvaro::Game {
namespace {

using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using Listener = Callback<void()>;

// The shortest text that reads back as the same float: 1 for 1.0, 1.5 for 1.5.
std::string ShortestText(float value) {
    char buffer[32];
    const auto [end, error] = platform::compat::ToChars(std::begin(buffer), std::end(buffer), value);
    // The conversion writes no terminating zero, so the string is built from the range up to
    // `end`.
    return error == std::errc{} ? std::string(buffer, end) : std::string("0");
}

void SetText(const platform::Ref<platform::Text>& label, std::string text) {
    if (platform::Text* t = label.get()) t->text = std::move(text);
}

std::string StarsInWords(int stars) { return std::to_string(stars) + (stars == 1 ? " star" : " stars"); }

}  // namespace

// Drops the fraction and treats negative time as zero: 75.9 gives "1:15" and -3 gives "0:00".
// Minutes are not carried into hours, so 3661 gives "61:01". A caller that wants rounding up does
// it first, as LevelHud does.
std::string FormatClock(float seconds) {
    const int whole = static_cast<int>(std::max(seconds, 0.0f));
    const int s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// Lists one line per reason for a lost star. Late is given the time left, not the time used. Two
// touches and a late park give "2 touches: -2 stars", a line break and then the late line; past
// the early return at least one of the two is present.
std::string StarsLost(int touches, float elapsed, float timeLimit) {
    const bool late = ParkingLogic::Late(timeLimit - elapsed, timeLimit);
    if (touches <= 0 && !late) return "A clean park in good time";
    std::string lines;
    if (touches > 0)
        lines += std::to_string(touches) + (touches == 1 ? " touch: -1 star" : " touches: -" + std::to_string(touches) + " stars");
    if (late) {
        if (!lines.empty()) lines += "\n";
        lines += "Parked late (" + FormatClock(elapsed) + " of " + FormatClock(timeLimit) + "): -1 star";
    }
    return lines;
}

// The first level that is active and enabled; disabled ones are passed over. Null is an ordinary
// answer here and means free driving to the callers.
ParkingLogic* PlayedLevel(const platform::Scene& scene) {
    for (ParkingLogic* level : scene.FindObjectsOfType<ParkingLogic>())
        if (level->isActiveAndEnabled()) return level;
    return nullptr;
}

void DeathZoneCollision::Reflect(platform::TypeBuilder<DeathZoneCollision>&) {}

void DeathZoneCollision::OnTriggerEnter(platform::Collider& other) {
    // The tag is tested on the collider that was met, so this component belongs on the thing that
    // falls and not on the zone.
    if (other.gameObject().CompareTag(_deathZoneTag)) GameplayEvents::SendDeathZoneEnter();
}

void DeathZoneResponse::Reflect(platform::TypeBuilder<DeathZoneResponse>& type) {
    type.Field("_noticeTemplate", &DeathZoneResponse::_noticeTemplate);
}

void DeathZoneResponse::Start() {
    // The pose on the first frame is the one BackToStart returns the car to.
    _spawnPosition = transform().position();
    _spawnRotation = transform().rotation();
}

void DeathZoneResponse::OnEnable() {
    GameplayEvents::OnDeathZoneEnter.Subscribe(Listener::Bind<&DeathZoneResponse::Entered>(this));
}

// Must bind the same method and object as OnEnable for the listener to be found; a listener left
// behind would be called on a disabled or destroyed component.
void DeathZoneResponse::OnDisable() {
    GameplayEvents::OnDeathZoneEnter.Unsubscribe(Listener::Bind<&DeathZoneResponse::Entered>(this));
}

void DeathZoneResponse::Entered() {
    // In a career level the fall is the level's to judge, and the car is not brought back.
    if (ParkingLogic* level = PlayedLevel(gameObject().scene())) {
        level->EnterDeathZone();
        return;
    }
    // Free driving has nothing to lose: back to the start, standing still, once the screen is dark.
    if (!_returning) StartRoutine(BackToStart());
}

// Only notes the words for the notice. The return itself is started by the event, and BackToStart
// reads _words after its fade out, so this handler need not run before Entered.
void DeathZoneResponse::OnTriggerEnter(platform::Collider& other) {
    if (!other.gameObject().CompareTag(DeathZoneCollision::DeathZoneTag)) return;
    // The city's own zones, by name: the water north of the quay, the pit at the road works, and
    // the drops at the city's edges and under it.
    const std::string& zone = other.gameObject().name();
    _words = zone == "Harbour"        ? "the car went into the harbour"
             : zone == "RoadWorksPit" ? "the car fell into the pit at the road works"
                                      : "the car went over the edge of the city";
}

// Makes the notice on first use and keeps it for later falls. If the template cannot be had, the
// errors are logged and null comes back; the callers accept that, so the car still returns, just
// without fade or words.
platform::GameObject* DeathZoneResponse::Notice() {
    if (_notice) return _notice.get();
    std::vector<std::string> errors;
    const platform::TemplateRef source = engine().templates().Get(_noticeTemplate, errors);
    for (const std::string& error : errors) engine().log().Warning(error);
    if (!source) return nullptr;
    _notice = &engine().Instantiate(*source);
    return _notice.get();
}

// Sets how dark the screen is, from 0 for clear to 1 for black out. Does nothing when the notice,
// its "Fade" child or the image is absent.
void DeathZoneResponse::SetFade(float alpha) {
    platform::GameObject* notice = _notice.get();
    platform::Transform* fade = notice ? notice->transform().Find("Fade") : nullptr;
    if (platform::Image* image = fade ? fade->gameObject().GetComponent<platform::Image>() : nullptr)
        image->color.a = alpha;
}

// Fades out, moves the car while the screen is covered, fades in, then leaves the notice up for a
// while. _returning stays true from the start to the end of the fade in, so zones touched in that
// time start no second trip.
platform::TimedRoutine DeathZoneResponse::BackToStart() {
    _returning = true;
    platform::GameObject* notice = Notice();
    platform::Transform* panel = notice ? notice->transform().Find("Panel") : nullptr;
    // An earlier fall's notice may still be up; it is hidden until its text has been renewed.
    if (panel) panel->gameObject().SetActive(false);
    // The splash runs on under the fade out; the zone's words are known by the next frame.
    const double start = engine().time().time();
    for (double t = 0.0; t < FadeSeconds; t = engine().time().time() - start) {
        SetFade(static_cast<float>(t / FadeSeconds));
        co_await platform::NextFrame{};
    }
    // The loop ends on the first frame past FadeSeconds without drawing it, so the last alpha set
    // is below 1. This closes the gap before the car jumps; the 0 after the second loop does the
    // same for the fade in.
    SetFade(1.0f);
    transform().SetPositionAndRotation(_spawnPosition, _spawnRotation);
    engine().log().Info("Back to the spawn point");
    if (platform::Transform* label = panel ? panel->Find("Label") : nullptr)
        if (auto* text = label->gameObject().GetComponent<platform::Text>()) text->text = "Back to the start: " + _words;
    if (panel) panel->gameObject().SetActive(true);
    const double back = engine().time().time();
    for (double t = 0.0; t < FadeSeconds; t = engine().time().time() - back) {
        SetFade(1.0f - static_cast<float>(t / FadeSeconds));
        co_await platform::NextFrame{};
    }
    SetFade(0.0f);
    // Cleared before the wait, so a fall while the notice is still showing is answered with a new
    // trip.
    _returning = false;
    co_await platform::WaitForSeconds{NoticeSeconds};
    // A trip begun during the wait uses this same panel, so while one is running the panel is left
    // to it.
    if (panel && !_returning) panel->gameObject().SetActive(false);
}

void FailedLevelStatsPopUp::Reflect(platform::TypeBuilder<FailedLevelStatsPopUp>& type) {
    type.Field("_timeText", &FailedLevelStatsPopUp::_timeText)
        .Field("_timeRelatedText", &FailedLevelStatsPopUp::_timeRelatedText)
        .Field("_timeFrame", &FailedLevelStatsPopUp::_timeFrame)
        .Field("_touchText", &FailedLevelStatsPopUp::_touchText)
        .Field("_touchRelatedText", &FailedLevelStatsPopUp::_touchRelatedText)
        .Field("_touchFrame", &FailedLevelStatsPopUp::_touchFrame);
}

// Takes the touch count from the label's text, so that label must be filled in before this runs.
// The whole text has to be a number: "3" is accepted, while "3 / 5" and an empty label count as 0.
void FailedLevelStatsPopUp::Start() {
    const std::string touches = _touchText ? _touchText->text : std::string();
    int parsed = 0;
    const auto [end, error] = std::from_chars(touches.data(), touches.data() + touches.size(), parsed);
    if (error != std::errc{} || end != touches.data() + touches.size()) {
        engine().log().Warning(gameObject().Path() + ": the touch label reads \"" + touches +
                               "\", not a number; counted as 0 touches");
        // Needed for text such as "3 / 5", where the parser has already put 3 here before stopping
        // at the space.
        parsed = 0;
    }
    _collisions = parsed;
    SetTime();
    SetTouch();
}

// Fewer touches than TouchesThatFail means that time was the reason, so the time is highlighted
// and shown as run out. Otherwise the time stored for the level is shown. SetTouch tests the same
// limit the other way round, so just one of the two groups is highlighted.
void FailedLevelStatsPopUp::SetTime() {
    if (_collisions < TouchesThatFail) {
        for (const auto& label : _timeRelatedText)
            if (label) label->color = FailureHighlight;
        if (_timeFrame) _timeFrame->color = FailureHighlight;
        SetText(_timeText, "00:00");
        return;
    }
    const platform::PreferenceStore& prefs = engine().prefs();
    const int level = prefs.GetInt(PrefKeys::LevelID, 0);
    const float minutes = prefs.GetFloat(platform::vehicle::keys::Indexed(platform::vehicle::keys::Minutes, level), 0.0f);
    const float seconds = prefs.GetFloat(platform::vehicle::keys::Indexed(platform::vehicle::keys::Seconds, level), 0.0f);
    // Both parts are stored as floats: 1.0 minutes and 42.8 seconds read "1:42".
    SetText(_timeText, ShortestText(minutes) + ":" + std::to_string(static_cast<long long>(std::floor(seconds))));
}

void FailedLevelStatsPopUp::SetTouch() {
    if (_collisions < TouchesThatFail) return;
    for (const auto& label : _touchRelatedText)
        if (label) label->color = FailureHighlight;
    if (_touchFrame) _touchFrame->color = FailureHighlight;
}

void LevelReport::Reflect(platform::TypeBuilder<LevelReport>& type) {
    type.Field("_stars", &LevelReport::_stars)
        .Field("_litStar", &LevelReport::_litStar)
        .Field("_unlitStar", &LevelReport::_unlitStar)
        .Field("_litSprite", &LevelReport::_litSprite)
        .Field("_unlitSprite", &LevelReport::_unlitSprite)
        .Field("_starsText", &LevelReport::_starsText)
        .Field("_bestText", &LevelReport::_bestText)
        .Field("_timeText", &LevelReport::_timeText)
        .Field("_touchesText", &LevelReport::_touchesText)
        .Field("_dollarsText", &LevelReport::_dollarsText)
        .Field("_reasonText", &LevelReport::_reasonText)
        .Field("_starsLostText", &LevelReport::_starsLostText)
        .Field("_statsRows", &LevelReport::_statsRows)
        .Field("_wallet", &LevelReport::_wallet);
}

void LevelReport::OnEnable() {
    const ParkingLogic* level = PlayedLevel(gameObject().scene());
    // While the level is still being played nothing is filled in or paid, and the labels keep the
    // text they have.
    if (!level || level->result() == LevelResult::Playing) return;
    if (level->result() == LevelResult::Won) ShowWin(*level);
    else ShowLoss(*level);
}

void LevelReport::ShowWin(const ParkingLogic& level) {
    // Has to come first: the dollars label at the end shows the amount this sets.
    Pay(level);
    const int stars = level.stars();
    for (std::size_t i = 0; i < _stars.size(); ++i) {
        platform::Image* star = _stars[i].get();
        if (!star) continue;
        // With two stars, images 0 and 1 are lit and image 2 is not. Empty slots are skipped but
        // still count as a position.
        const bool lit = static_cast<int>(i) < stars;
        star->sprite = lit ? _litSprite : _unlitSprite;
        star->color = lit ? _litStar : _unlitStar;
    }
    SetText(_starsText, StarsInWords(stars) + " of 3");
    SetText(_starsLostText, StarsLost(level.touches(), level.elapsed(), level.timeLimit));
    // Read from the preferences, not from this run, so it can be higher than the stars just shown;
    // 0 when nothing is stored.
    const int best = engine().prefs().GetInt(platform::vehicle::keys::Indexed(platform::vehicle::keys::Star, level.levelIndex), 0);
    SetText(_bestText, StarsInWords(best));
    SetText(_timeText, FormatClock(level.elapsed()));
    SetText(_touchesText, std::to_string(level.touches()) + " / " + std::to_string(level.maxTouches));
    std::string earned = "+";
    earned += Menu::FormatDollars(_dollarsPaid);
    SetText(_dollarsText, std::move(earned));
}

void LevelReport::ShowLoss(const ParkingLogic& level) {
    switch (level.result()) {
        case LevelResult::OutOfTime: SetText(_reasonText, "Out of time"); break;
        case LevelResult::TooManyTouches: SetText(_reasonText, "Too many touches"); break;
        // OnEnable sends wins to ShowWin and returns during play, so neither of those results
        // reaches this default.
        default: SetText(_reasonText, "Your car fell out of the level"); break;
    }
    // Time and touches do not explain a fall: the rows would mark one of them as the reason.
    for (const auto& row : _statsRows)
        if (row) row->SetActive(level.result() != LevelResult::DeathZone);
}

// Pays a win once in this component's life, however often the window is enabled again.
// _dollarsPaid keeps the amount, so a reopened window shows the same sum.
void LevelReport::Pay(const ParkingLogic& level) {
    if (_paid) return;
    // Set before the wallet is looked for, so a missing wallet is reported once and not at each
    // opening.
    _paid = true;
    Menu::DollarWallet* wallet = _wallet.get();
    if (!wallet) {
        engine().log().Warning(gameObject().Path() + ": LevelReport has no wallet; the win is not paid");
        return;
    }
    _dollarsPaid = wallet->PayLevelReward(level.stars(), level.firstWin());
}

void LeaveLevelPopup::Reflect(platform::TypeBuilder<LeaveLevelPopup>& type) {
    type.Base<PopUp>()
        .Field("_title", &LeaveLevelPopup::_title)
        .Field("_message", &LeaveLevelPopup::_message)
        .Field("_freeDrivingTitle", &LeaveLevelPopup::_freeDrivingTitle)
        .Field("_freeDrivingMessage", &LeaveLevelPopup::_freeDrivingMessage);
}

void LeaveLevelPopup::Start() {
    // In a career level the texts set in the scene stay; only free driving replaces them.
    if (!PlayedLevel(gameObject().scene())) {
        SetText(_title, _freeDrivingTitle);
        SetText(_message, _freeDrivingMessage);
    }
    // Subscribed from Start until OnDestroy, not from enable to disable, so the dialog still hears
    // the leave button while it is hidden.
    GameUIEvents::OnLeaveButtonClicked.Subscribe(Listener::Bind<&PopUp::EnablePopUp>(this));
    GameUIEvents::OnCancelLeaveButtonClicked.Subscribe(Listener::Bind<&PopUp::DisablePopUp>(this));
    DisablePopUp();
}

void LeaveLevelPopup::OnDestroy() {
    GameUIEvents::OnLeaveButtonClicked.Unsubscribe(Listener::Bind<&PopUp::EnablePopUp>(this));
    GameUIEvents::OnCancelLeaveButtonClicked.Unsubscribe(Listener::Bind<&PopUp::DisablePopUp>(this));
}

void PauseButton::Reflect(platform::TypeBuilder<PauseButton>& type) {
    type.Operation("ShowPopUp", &PauseButton::ShowPopUp);
}

// Goes through the event, so the button needs no reference to the dialog; LeaveCancelButton closes
// it the same way.
void PauseButton::ShowPopUp() { GameUIEvents::SendLeaveButtonClicked(); }

void LeaveCancelButton::Reflect(platform::TypeBuilder<LeaveCancelButton>& type) {
    type.Operation("HidePopUp", &LeaveCancelButton::HidePopUp);
}

void LeaveCancelButton::HidePopUp() { GameUIEvents::SendCancelLeaveButtonClicked(); }

void CarFlip::Reflect(platform::TypeBuilder<CarFlip>& type) {
    type.Field("_flipMagnitude", &CarFlip::_flipMagnitude).Operation("Flip", &CarFlip::Flip);
}

void CarFlip::Start() {
    platform::vehicle::VehicleController* car = platform::vehicle::VehicleController::FindFirst(gameObject().scene());
    _car = car ? &car->gameObject() : nullptr;
}

void CarFlip::Flip() {
    platform::GameObject* car = _car.get();
    if (!car) return;
    const platform::Vec3 up = car->transform().up();
    // -up.y is -1 for an upright car, 0 on its side and 1 on its roof. With a _flipMagnitude of
    // 0.5, for example, the car must lean more than 120 degrees from upright. The identity
    // rotation also resets the heading, while the position stays as it was.
    if (-up.y > _flipMagnitude) car->transform().SetRotation(platform::Quat{1.0f, 0.0f, 0.0f, 0.0f});
}

void LevelHud::Reflect(platform::TypeBuilder<LevelHud>& type) {
    type.Field("_timeLeftText", &LevelHud::_timeLeftText)
        .Field("_timeBar", &LevelHud::_timeBar)
        .Field("_barColor", &LevelHud::_barColor)
        .Field("_touchesText", &LevelHud::_touchesText)
        .Field("_careerOnly", &LevelHud::_careerOnly)
        .Field("_warningColor", &LevelHud::_warningColor)
        .Field("_normalColor", &LevelHud::_normalColor);
}

void LevelHud::Start() {
    // Looked up once, so a level enabled later is not picked up by the HUD.
    _level = PlayedLevel(gameObject().scene());
    const bool career = _level.get() != nullptr;
    for (const auto& piece : _careerOnly)
        if (piece) piece->SetActive(career);
}

void LevelHud::Update() {
    const ParkingLogic* level = _level.get();
    // Once the level is disabled the readouts are no longer written and keep their last values.
    if (!level || !level->isActiveAndEnabled()) return;
    const float left = level->timeLeft();
    const bool late = left <= 10.0f;
    if (platform::Text* t = _timeLeftText.get()) {
        // Rounded up so that a part of a second still counts: 9.2 reads "0:10 left", and "0:00
        // left" appears only when no time remains.
        t->text = FormatClock(std::ceil(left)) + " left";
        t->color = late ? _warningColor : _normalColor;
    }
    if (platform::Image* bar = _timeBar.get()) {
        // The share of the limit still left, 0.75 for 45 of 60 seconds. A limit of zero gives an
        // empty bar instead of a division by zero.
        bar->fill = level->timeLimit > 0.0f ? std::clamp(left / level->timeLimit, 0.0f, 1.0f) : 0.0f;
        bar->color = late ? _warningColor : _barColor;
    }
    if (platform::Text* t = _touchesText.get()) {
        t->text = "Touches " + std::to_string(level->touches()) + " / " + std::to_string(level->maxTouches);
        // Warns when one more touch would reach the maximum: with 3 allowed, from the second touch
        // on.
        t->color = level->touches() + 1 >= level->maxTouches ? _warningColor : _normalColor;
    }
}

void RegisterLevelPopupComponents(platform::ComponentRegistry& registry) {
    registry.Add<DeathZoneCollision>();
    registry.Add<DeathZoneResponse>();
    registry.Add<FailedLevelStatsPopUp>();
    registry.Add<LevelReport>();
    registry.Add<LeaveLevelPopup>();
    registry.Add<PauseButton>();
    registry.Add<LeaveCancelButton>();
    registry.Add<CarFlip>();
    registry.Add<LevelHud>();
    registry.Add<FinishedLevelStatsPopUp>();
    registry.Add<LevelStatusPopUp>();
}

}  // namespace Kelvaro::Game
