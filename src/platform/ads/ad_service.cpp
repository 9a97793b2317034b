/*
 * Builds the run's ad network from a text choice and drives it once a frame. MakeAdService turns
 * away an unknown choice before it reads any file, then loads the settings and hands the network
 * and the key to an AdService. From then on each Poll passes the engine's real time to Advance,
 * and the handlers of due events run inside that call.
 */
#include "platform/ads/ad_service.h"

#include <cstdlib>
#include <utility>

#include "platform/ads/ad_settings.h"
#include "platform/ads/house_network.h"
#include "platform/ads/scripted_network.h"
#include "platform/base/log.h"

namespace platform::ads {

AdService::AdService(Engine& engine, std::unique_ptr<AdNetwork> network, std::string appKey)
    : _engine(&engine), _network(std::move(network)), _appKey(std::move(appKey)) {}

void AdService::Poll() {
    const std::size_t dropped = _network->Advance(_engine->time().realtimeSinceStartup());
    // The count is tested first, so the flag is set only by a frame that dropped events; later
    // storms add no second warning.
    if (dropped > 0 && !std::exchange(_stormSaid, true))
        _engine->log().Warning("The ad network raised more than " + std::to_string(AdNetwork::kMaxEventsPerFrame) +
                               " events in one frame; dropped " + std::to_string(dropped) + " (and any more such storms)");
}

std::unique_ptr<AdService> MakeAdService(Engine& engine, const std::string& choice,
                                         const std::filesystem::path& settingsFile, std::string& error) {
    constexpr std::string_view kScripted = "scripted:";
    const bool scripted = choice.starts_with(kScripted);
    if (choice != "house" && !scripted) {
        error = "--ad-network: expected house or scripted:FILE, not '" + choice + "'";
        return nullptr;
    }
    AdSettings settings = LoadAdSettings(settingsFile, std::getenv(std::string(kAppKeyVariable).c_str()), engine.log());
    // Copied before the settings are moved into the house network below; a scripted run is given
    // the same key.
    std::string key = settings.enabled ? settings.appKey : std::string{};
    std::unique_ptr<AdNetwork> network;
    if (scripted) {
        network = ScriptedNetwork::Load(choice.substr(kScripted.size()), error);
        if (!network) return nullptr;
    } else {
        network = std::make_unique<HouseNetwork>(engine, std::move(settings));
    }
    return std::make_unique<AdService>(engine, std::move(network), std::move(key));
}

}  // namespace platform::ads
