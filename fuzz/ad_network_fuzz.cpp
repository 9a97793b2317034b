// Scripted ad networks as --ad-network scripted:FILE reads them: the bytes are the script. One
// that parses gets every call the game makes, and its events are delivered for a few seconds
// of its clock (bounded a frame, whatever answers what).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ads/scripted_network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::ads;
    std::string error;
    const auto network = ScriptedNetwork::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
    if (!network) return 0;
    AdEvents& events = network->events();
    // Every answer asks again, as a game reacting to each would.
    events.initializationCompleted.Subscribe(network.get(), [&] { network->LoadInterstitial(); });
    events.interstitialReady.Subscribe(network.get(), [&] { network->ShowInterstitial(); });
    events.bannerLoaded.Subscribe(network.get(), [&](const OptionalAdInfo&) { network->DisplayBanner(); });
    network->Initialize("0123456789", {"interstitial", "banner"});
    network->ValidateIntegration();
    network->LoadBanner(BannerSize{}, BannerPosition::Bottom, "Garage");
    (void)network->IsInterstitialReady();
    (void)network->IsRewardedVideoAvailable();
    for (int frame = 0; frame < 300; ++frame) {
        if (frame == 100) network->ShowRewardedVideo();
        if (frame == 150) network->OnApplicationPause(true);
        if (frame == 160) network->OnApplicationPause(false);
        if (frame == 200) network->HideBanner();
        if (frame == 250) network->DestroyBanner();
        network->Advance(frame / 60.0);
    }
    return 0;
}
