#pragma once
// AdService: the one ad network client of a run, among the engine's subsystems. At the
// start of every frame (step 1, on the main thread, between frames) it moves the network's
// clock and delivers the events that are due. Components reach it with
// engine().subsystem<platform::ads::AdService>().
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ads/ad_network.h"
#include "platform/runtime/engine.h"

namespace platform::ads {

class AdService : public Subsystem {
public:
    // `appKey` is the account's key as the settings gave it (empty when ads are off).
    AdService(Engine& engine, std::unique_ptr<AdNetwork> network, std::string appKey);

    void Poll() override;

    AdNetwork& client() { return *_network; }
    // Never logged, shown or stored: it only goes to the network's start-up.
    const std::string& appKey() const { return _appKey; }

private:
    Engine* _engine;
    std::unique_ptr<AdNetwork> _network;
    std::string _appKey;
    bool _stormSaid = false;
};

// The service for `choice`: "house" (the default) or "scripted:FILE". The settings (key,
// house behaviour, creatives) come from `settingsFile`, the key from KELVARO_AD_APP_KEY when
// it is set; bad settings warn and leave a network that serves nothing. Null with `error`
// for an unknown choice or an unreadable script.
std::unique_ptr<AdService> MakeAdService(Engine& engine, const std::string& choice,
                                         const std::filesystem::path& settingsFile, std::string& error);

}  // namespace platform::ads
