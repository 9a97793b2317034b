#pragma once
// The ad settings: the account key, how our house network behaves, and its creatives.
//
// assets/ads/settings.json holds the defaults; the environment variable KELVARO_AD_APP_KEY
// overrides the key. The key is 9 lowercase hexadecimal characters; a malformed or missing
// key, settings file or creatives file turns ads off with one warning, and the network then
// serves nothing. The key itself is never logged, shown or stored.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/math.h"

namespace platform {
class Log;
}

namespace platform::ads {

inline constexpr std::string_view kAppKeyVariable = "KELVARO_AD_APP_KEY";

bool IsValidAppKey(std::string_view key);

// How the house network behaves; every time is in seconds of real time.
struct HouseSettings {
    std::uint32_t seed = 1;          // the same seed serves the same ads at the same times
    double initLatency = 0.3;
    double loadLatencyMin = 0.4;
    double loadLatencyMax = 1.2;
    double interstitialFill = 0.9;   // share of loads that get an ad
    double rewardedFill = 0.9;
    double bannerFill = 0.95;
    double failureRate = 0.02;       // share of loads lost to a connection failure
    double retryBackoffMax = 30.0;   // loads after failures wait up to this much longer
    double frequencyCap = 60.0;      // from the end of any full-screen ad to the next interstitial
    double closeDelay = 5.0;         // until an interstitial's close control works
    double rewardedLength = 15.0;    // the showcase plays this long before it pays
};

// One promotion, as each ad format draws it.
struct Creative {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string action;  // the call to action's label
    Color background{0.1f, 0.1f, 0.15f, 1.0f};
    Color accent{1.0f, 0.6f, 0.1f, 1.0f};
    std::string icon;    // a sprite name ("shape:star ...")
};

struct Creatives {
    std::vector<Creative> interstitials;
    std::vector<Creative> rewarded;
    std::vector<Creative> banners;
};

struct AdSettings {
    bool enabled = false;  // false: the network serves nothing
    std::string appKey;
    HouseSettings house;
    Creatives creatives;
};

// Reads `settingsFile` and the creatives file it names (relative to it), and the key from
// `keyOverride` when given (the environment), else from the file. Problems go to `log` as
// one warning each, and leave the settings disabled.
AdSettings LoadAdSettings(const std::filesystem::path& settingsFile, const char* keyOverride, Log& log);

}  // namespace platform::ads
