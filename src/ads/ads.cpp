/*
 * Adds each advertising component type to the engine's registry in one call, the pop-up from the
 * Game namespace included.
 */
#include "ads/ads.h"

namespace Kelvaro::Ads {

void RegisterAdComponents(platform::ComponentRegistry& registry) {
    registry.Add<AdInitializator>();
    registry.Add<AdBreak>();
    registry.Add<Game::AdBreakPopUp>();
    registry.Add<RewardedConstraint>();
    registry.Add<RewardedOffer>();
    registry.Add<WindowOffBanner>();
    registry.Add<OfferCarReward>();
}

}  // namespace Kelvaro::Ads
