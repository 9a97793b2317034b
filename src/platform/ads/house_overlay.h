#pragma once
// What the house network draws: its banner strip, interstitial card and rewarded showcase,
// as UI objects in the engine's overlay scene, above every scene's UI and kept across scene
// switches. Laid out for the 1920x1080 reference screen. The network decides what shows;
// this only builds and updates the objects.
#include <functional>
#include <string>

#include "platform/ads/ad_settings.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace platform::ads {

// The standard banner (320x50 dp) at 2.625 pixels per dp, the density of a 1080-line phone.
inline constexpr Vec2 kBannerLayoutSize{840.0f, 131.0f};

class HouseOverlay {
public:
    struct Actions {
        std::function<void()> close;   // the close control of a full-screen ad
        std::function<void()> action;  // the call to action of a full-screen ad
        std::function<void()> leave;   // "close and lose the reward" confirmed
    };
    HouseOverlay(Engine& engine, Actions actions);

    void ShowBanner(const Creative& creative);
    void HideBanner();

    // `closeIn` > 0 shows the countdown and keeps the close control inactive.
    void ShowInterstitial(const Creative& creative);
    void SetCloseCountdown(double closeIn);
    // `elapsed` of `length` seconds; once paid the showcase says so.
    void ShowRewarded(const Creative& creative);
    void SetRewardedProgress(double elapsed, double length, bool paid);
    // A rewarded video closed before its reward asks first; the video plays on under the question.
    void AskToLeaveRewarded();
    bool askingToLeave() const;
    void HideFullScreen();

private:
    GameObject& Build();
    GameObject& Child(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                      Vec2 position, Vec2 size);
    Image& AddImage(GameObject& object, const std::string& sprite, Color colour, bool raycastTarget);
    Text& AddText(GameObject& object, const std::string& text, float size, Color colour, bool bold);
    void Fill(GameObject& screen, const Creative& creative);

    Engine* _engine;
    Actions _actions;
    Ref<GameObject> _root;
    Ref<GameObject> _banner;
    Ref<GameObject> _interstitial;
    Ref<GameObject> _rewarded;
    Ref<Text> _countdown;
    Ref<Button> _interstitialClose;
    Ref<Image> _progress;
    Ref<Text> _remaining;
    Ref<GameObject> _showcase;
    Ref<GameObject> _leaveQuestion;
};

}  // namespace platform::ads
