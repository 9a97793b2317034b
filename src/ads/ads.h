#pragma once
// Advertising, the game's side: the ad controller on every scene transition
// (ad_initializator.h), timed ad breaks and the in-level ad-break pop-up (ad_break.h), and
// rewarded unlocks, banner-off windows and the offer car's video (rewarded_unlocks.h). The
// network itself is the engine layer's (platform/ads/ads.h).
#include "ads/ad_break.h"
#include "ads/ad_initializator.h"
#include "ads/rewarded_unlocks.h"

namespace Kelvaro::Ads {

void RegisterAdComponents(platform::ComponentRegistry& registry);

}  // namespace Kelvaro::Ads
