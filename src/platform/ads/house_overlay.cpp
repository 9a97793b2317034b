/*
 * Builds the ad screens as one tree of UI objects the first time an ad is shown, then reuses it by
 * switching its branches on and off. Build creates the banner, interstitial and rewarded branches
 * hidden and keeps references to the parts that change later; Fill puts a creative's words and
 * colours into one branch and makes it visible. Presses reach the network through the callbacks in
 * _actions. Child names double as lookup paths, so Build, Fill and SetRewardedProgress must agree
 * on them. Countdown, progress and hide calls made before the first Build change nothing.
 */
#include "platform/ads/house_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace platform::ads {

namespace {

constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTopRight{1.0f, 1.0f};
constexpr Vec2 kTopLeft{0.0f, 1.0f};
// Sits above every scene canvas, the scene transition's fade included.
constexpr int kOverlaySortingOrder = 10000;
// Build, Fill and SetRewardedProgress all loop to this count and find the cars by name, from Car0
// up.
constexpr int kShowcaseCars = 3;

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

// Touches no scene yet: the objects are made by the first Show call, so a game that shows no ad
// never gets them.
HouseOverlay::HouseOverlay(Engine& engine, Actions actions) : _engine(&engine), _actions(std::move(actions)) {}

// The size is added to the span between the anchors. Where the anchors meet it is the size itself;
// where they lie apart it is a difference from the parent, so the showcase road, stretched across
// the 1560 wide card with a size of -160, comes out 1400 wide.
GameObject& HouseOverlay::Child(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                                Vec2 pivot, Vec2 position, Vec2 size) {
    GameObject& child = _engine->CreateObject(name, &parent.transform());
    auto& rect = child.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return child;
}

Image& HouseOverlay::AddImage(GameObject& object, const std::string& sprite, Color colour, bool raycastTarget) {
    auto& image = object.AddComponent<Image>();
    image.sprite = sprite;
    image.color = colour;
    image.raycastTarget = raycastTarget;
    return image;
}

Text& HouseOverlay::AddText(GameObject& object, const std::string& text, float size, Color colour, bool bold) {
    auto& label = object.AddComponent<Text>();
    label.text = text;
    label.fontSize = size;
    label.color = colour;
    label.bold = bold;
    label.raycastTarget = false;
    return label;
}

GameObject& HouseOverlay::Build() {
    // The Show methods call this each time before they use _banner, _interstitial or _rewarded,
    // which are set only here; once the root exists the call costs nothing more.
    if (GameObject* root = _root.get()) return *root;
    Scene& overlay = _engine->overlay();
    GameObject& root = overlay.CreateObject("AdOverlay");
    // A root made straight in a live scene has not been activated yet.
    root.SetActive(false);
    root.SetActive(true);
    root.AddComponent<Canvas>().sortingOrder = kOverlaySortingOrder;
    _root = &root;

    // The banner: a strip at the top centre that takes no pointers, so the scene's own
    // controls under it keep working.
    GameObject& banner = Child(root, "Banner", {0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, kBannerLayoutSize);
    AddImage(banner, "shape:roundedBox radius:10", kWhite, false);
    // Across the 840 wide strip the icon takes 18 to 114, the texts 134 to 614 and the action 632
    // to 822, so a wider text would run under the action.
    AddImage(Child(banner, "Icon", {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}, {18.0f, 0.0f}, {96.0f, 96.0f}), "", kWhite,
             false);
    AddText(Child(banner, "Title", {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}, {134.0f, 14.0f}, {480.0f, 60.0f}), "", 40.0f,
            kWhite, true)
        .alignment = TextAlignment::MiddleLeft;
    AddText(Child(banner, "Subtitle", {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.5f}, {134.0f, -36.0f}, {480.0f, 44.0f}), "",
            28.0f, kWhite, false)
        .alignment = TextAlignment::MiddleLeft;
    // Drawn like a button but given no Button component and no pointer target, in keeping with a
    // strip that lets pointers through.
    GameObject& bannerAction = Child(banner, "Action", {1.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 0.5f}, {-18.0f, 0.0f}, {190.0f, 84.0f});
    AddImage(bannerAction, "shape:roundedBox radius:20", kWhite, false);
    AddText(Child(bannerAction, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f}), "", 32.0f,
            kWhite, true);
    AddText(Child(banner, "Badge", kTopLeft, kTopLeft, kTopLeft, {6.0f, -4.0f}, {48.0f, 28.0f}), "Ad", 22.0f, kWhite, true);
    banner.SetActive(false);
    _banner = &banner;

    // The full-screen formats fill the screen with the creative's colour, which takes every
    // pointer; their contents keep to a 1560x900 card in the middle; a close control sits in
    // the top-right corner.
    const auto fullScreen = [&](const std::string& name) -> GameObject& {
        GameObject& screen = _engine->CreateObject(name, &root.transform());
        AddImage(screen, "", kWhite, true);
        GameObject& card = Child(screen, "Card", kCentre, kCentre, kCentre, {0.0f, 0.0f}, {1560.0f, 900.0f});
        // The icon covers 80 to 380 across the card and the texts 440 to 1480, which leaves the
        // same margin of 80 on both sides.
        AddImage(Child(card, "Icon", kTopLeft, kTopLeft, kTopLeft, {80.0f, -150.0f}, {300.0f, 300.0f}), "", kWhite, false);
        AddText(Child(card, "Title", kTopLeft, kTopLeft, kTopLeft, {440.0f, -150.0f}, {1040.0f, 150.0f}), "", 96.0f, kWhite,
                true)
            .alignment = TextAlignment::MiddleLeft;
        AddText(Child(card, "Subtitle", kTopLeft, kTopLeft, kTopLeft, {440.0f, -310.0f}, {1040.0f, 140.0f}), "", 48.0f,
                kWhite, false)
            .alignment = TextAlignment::UpperLeft;
        AddText(Child(screen, "Badge", kTopLeft, kTopLeft, kTopLeft, {24.0f, -18.0f}, {90.0f, 50.0f}), "Ad", 36.0f, kWhite,
                true);
        GameObject& close = Child(screen, "Close", kTopRight, kTopRight, kTopRight, {-24.0f, -24.0f}, {110.0f, 110.0f});
        AddImage(close, "shape:circle", kShade, true);
        // Both full-screen formats send the same close signal; the network tells them apart by its
        // own screen state. The callback is looked up at the time of the press, and an empty one
        // is passed over.
        close.AddComponent<Button>().AddListener([this] {
            if (_actions.close) _actions.close();
        });
        AddText(Child(close, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f}), "X", 54.0f, kWhite, true);
        // Kept hidden until Fill has put a creative in, so the blank white layout is not shown.
        screen.SetActive(false);
        return screen;
    };

    GameObject& interstitial = fullScreen("Interstitial");
    // These lookups are used without a null check, so renaming Card, Close or Label in the helper
    // above would break Build here.
    GameObject& card = interstitial.transform().Find("Card")->gameObject();
    GameObject& action = Child(card, "Action", {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 90.0f}, {620.0f, 140.0f});
    AddImage(action, "shape:roundedBox radius:30", kWhite, true);
    action.AddComponent<Button>().AddListener([this] {
        if (_actions.action) _actions.action();
    });
    AddText(Child(action, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f}), "", 56.0f, kWhite, true);
    _interstitial = &interstitial;
    // Only the interstitial's close control and its label are kept, so the countdown never
    // disables the one on the rewarded screen, which has to stay usable for the leave question.
    _interstitialClose = interstitial.transform().Find("Close")->gameObject().GetComponent<Button>();
    _countdown = interstitial.transform().Find("Close/Label")->gameObject().GetComponent<Text>();

    GameObject& rewarded = fullScreen("Rewarded");
    GameObject& stage = rewarded.transform().Find("Card")->gameObject();
    // Measured from the card's bottom edge, the progress bar takes 80 to 116, the remaining time
    // 120 to 180 and the road 190 to 430. The icon's lower edge is at 450, so there is little room
    // to make any of them taller.
    GameObject& road = Child(stage, "Showcase", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 190.0f}, {-160.0f, 240.0f});
    AddImage(road, "shape:roundedBox radius:20", Color{0.18f, 0.19f, 0.22f, 1.0f}, false);
    for (int i = 0; i < kShowcaseCars; ++i) {
        // Anchored to the road's left edge with the pivot in the car's middle, so the x set later
        // is the distance from that edge to the car's centre.
        GameObject& car = Child(road, "Car" + std::to_string(i), {0.0f, 0.5f}, {0.0f, 0.5f}, kCentre, {0.0f, 10.0f},
                                {260.0f, 110.0f});
        AddImage(car, "shape:roundedBox radius:30", kWhite, false);
        for (int w = 0; w < 2; ++w)
            AddImage(Child(car, "Wheel" + std::to_string(w), {w == 0 ? 0.22f : 0.78f, 0.0f}, {w == 0 ? 0.22f : 0.78f, 0.0f},
                           kCentre, {0.0f, 0.0f}, {70.0f, 70.0f}),
                     "shape:circle", Color{0.05f, 0.05f, 0.05f, 1.0f}, false);
    }
    _showcase = &road;
    GameObject& bar = Child(stage, "Progress", {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 80.0f}, {-160.0f, 36.0f});
    AddImage(bar, "shape:roundedBox radius:8", Color{1.0f, 1.0f, 1.0f, 0.25f}, false);
    Image& fill = AddImage(Child(bar, "Fill", {0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f}),
                           "shape:roundedBox radius:8", kWhite, false);
    // The bar grows by its fill share from 0 to 1, not by changing its rectangle.
    fill.fillMethod = FillMethod::Horizontal;
    fill.fill = 0.0f;
    _progress = &fill;
    _remaining = &AddText(Child(stage, "Remaining", {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {-80.0f, 120.0f}, {700.0f, 60.0f}),
                          "", 40.0f, kWhite, false);
    _remaining->alignment = TextAlignment::MiddleRight;
    // Closing before the reward asks first, over the showcase: leave, or keep watching.
    GameObject& question = Child(rewarded, "Leave", kCentre, kCentre, kCentre, {0.0f, 0.0f}, {1100.0f, 420.0f});
    AddImage(question, "shape:roundedBox radius:30", Color{0.07f, 0.08f, 0.11f, 1.0f}, true);
    AddText(Child(question, "Question", {0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -50.0f}, {1000.0f, 120.0f}),
            "Close and lose the reward?", 60.0f, kWhite, true);
    const auto choice = [&](const std::string& name, const std::string& label, float x, Color colour, auto&& pressed) {
        // With centres at -260 and 260 and a width of 480, the buttons span -500 to -20 and 20 to
        // 500, inside a panel that reaches from -550 to 550.
        GameObject& button = Child(question, name, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {x, 60.0f}, {480.0f, 120.0f});
        AddImage(button, "shape:roundedBox radius:30", colour, true);
        button.AddComponent<Button>().AddListener(pressed);
        AddText(Child(button, "Label", {0.0f, 0.0f}, {1.0f, 1.0f}, kCentre, {0.0f, 0.0f}, {0.0f, 0.0f}), label, 44.0f, kWhite,
                true);
    };
    choice("KeepWatching", "KEEP WATCHING", -260.0f, Color{0.16f, 0.62f, 0.56f, 1.0f}, [this] {
        // Keeping on watching only hides the question; the network is not told, as its clock was
        // not stopped by asking.
        if (GameObject* q = _leaveQuestion.get()) q->SetActive(false);
    });
    choice("CloseAnyway", "CLOSE", 260.0f, Color{0.36f, 0.40f, 0.49f, 1.0f}, [this] {
        if (GameObject* q = _leaveQuestion.get()) q->SetActive(false);
        if (_actions.leave) _actions.leave();
    });
    question.SetActive(false);
    _leaveQuestion = &question;
    _rewarded = &rewarded;
    return root;
}

void HouseOverlay::Fill(GameObject& screen, const Creative& creative) {
    const auto set = [&](const char* path, auto&& f) {
        // A path the screen lacks is passed over. The rewarded card has no Action, so the two
        // action lines below change nothing there.
        if (Transform* t = screen.transform().Find(path)) f(t->gameObject());
    };
    const auto text = [&](const char* path, const std::string& value, Color colour) {
        set(path, [&](GameObject& o) {
            if (Text* label = o.GetComponent<Text>()) {
                label->text = value;
                label->color = colour;
            }
        });
    };
    const auto image = [&](const char* path, const std::string* sprite, Color colour) {
        set(path, [&](GameObject& o) {
            if (Image* picture = o.GetComponent<Image>()) {
                // A null sprite keeps the shape given in Build and changes the colour alone.
                if (sprite) picture->sprite = *sprite;
                picture->color = colour;
            }
        });
    };
    // The banner holds its contents itself; the full-screen formats in their card.
    const bool isBanner = &screen == _banner.get();
    const std::string at = isBanner ? "" : "Card/";
    image("", nullptr, creative.background);
    image((at + "Icon").c_str(), &creative.icon, creative.accent);
    text((at + "Title").c_str(), creative.title, kWhite);
    text((at + "Subtitle").c_str(), creative.subtitle, Color{0.85f, 0.87f, 0.9f, 1.0f});
    text("Badge", "Ad", Darker(kWhite, 0.8f));
    image((at + "Action").c_str(), nullptr, creative.accent);
    text((at + "Action/Label").c_str(), creative.action, Darker(creative.background, 0.6f));
    // The cars belong to the rewarded screen, so filling another screen leaves their colours as
    // they are.
    if (GameObject* road = _showcase.get(); road && &screen == _rewarded.get())
        for (int i = 0; i < kShowcaseCars; ++i)
            if (Transform* car = road->transform().Find("Car" + std::to_string(i)))
                if (Image* body = car->gameObject().GetComponent<Image>())
                    body->color = i == 1 ? creative.accent : glm::mix(creative.accent, kWhite, 0.5f * static_cast<float>(i));
    // Comes last, so the screen appears with its new contents and not those of the ad before.
    screen.SetActive(true);
}

void HouseOverlay::ShowBanner(const Creative& creative) {
    Build();
    Fill(*_banner, creative);
}

void HouseOverlay::HideBanner() {
    if (GameObject* banner = _banner.get()) banner->SetActive(false);
}

// Leaves the close control as the last interstitial left it, so the caller has to follow with
// SetCloseCountdown, as the network does.
void HouseOverlay::ShowInterstitial(const Creative& creative) {
    Build();
    Fill(*_interstitial, creative);
}

void HouseOverlay::SetCloseCountdown(double closeIn) {
    Text* label = _countdown.get();
    Button* close = _interstitialClose.get();
    if (!label || !close) return;
    const bool waiting = closeIn > 0.0;
    // Rounds up, so 2.4 seconds left reads 3 and 0.2 reads 1. The tiny subtraction keeps a
    // rounding error such as 3.0000000001 from reading 4.
    label->text = waiting ? std::to_string(static_cast<int>(std::ceil(closeIn - 1e-9))) : "X";
    close->interactable = !waiting;
}

void HouseOverlay::ShowRewarded(const Creative& creative) {
    Build();
    Fill(*_rewarded, creative);
    // Puts the bar and the cars back to the start and restores the unpaid text. The length of 1
    // only has to be a valid divisor; the network's next tick passes the real one.
    SetRewardedProgress(0.0, 1.0, false);
}

void HouseOverlay::SetRewardedProgress(double elapsed, double length, bool paid) {
    if (GameObject* question = _leaveQuestion.get(); question && paid) question->SetActive(false);  // nothing left to lose
    // The length divides here, so it must be above zero.
    const double share = std::clamp(elapsed / length, 0.0, 1.0);
    if (Image* fill = _progress.get()) fill->fill = static_cast<float>(share);
    if (Text* label = _remaining.get())
        label->text = paid ? "Reward earned! Close to collect"
                           : "Reward in " + std::to_string(static_cast<int>(std::ceil(length - elapsed - 1e-9))) + " s";
    // The showcase: the cars drive across the stage, one after the other, and never past its
    // ends (the road is 1400 wide, a car 260).
    if (GameObject* road = _showcase.get()) {
        const float span = 1400.0f - 260.0f;
        for (int i = 0; i < kShowcaseCars; ++i)
            if (Transform* car = road->transform().Find("Car" + std::to_string(i)))
                if (auto* rect = car->gameObject().GetComponent<RectTransform>()) {
                    // The cars start a third of the span apart, at 0, 380 and 760 of 1140, and
                    // move 420 a second, wrapping at the end. After 2 seconds car 0 is at 840,
                    // while car 1 has come to 1220 and wrapped to 80.
                    const float x = std::fmod(static_cast<float>(elapsed) * 420.0f + static_cast<float>(i) * span / kShowcaseCars, span);
                    // Half a car's width is added, so the centre stays between 130 and 1270 and
                    // the body within the 1400 wide road.
                    rect->anchoredPosition.x = 130.0f + x;
                }
    }
}

void HouseOverlay::AskToLeaveRewarded() {
    if (GameObject* question = _leaveQuestion.get()) question->SetActive(true);
}

bool HouseOverlay::askingToLeave() const {
    const GameObject* question = _leaveQuestion.get();
    return question && question->activeSelf();
}

void HouseOverlay::HideFullScreen() {
    // The question is switched off on its own as well; hidden only through its parent, it would
    // come back with the next rewarded video.
    if (GameObject* question = _leaveQuestion.get()) question->SetActive(false);
    if (GameObject* screen = _interstitial.get()) screen->SetActive(false);
    if (GameObject* screen = _rewarded.get()) screen->SetActive(false);
}

}  // namespace platform::ads
