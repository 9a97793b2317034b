// Plays the whole career headless with the test autopilot, as a player would from level 1 on,
// into the preference file given, and prints one line per level. Afterwards
//   kelvaro-parking --headless --frames 1 --prefs FILE --dump-prefs
// shows what the career stored.
//
//   career_autopilot --assets DIR --prefs FILE [--from LEVEL] [--car INDEX] [--trace on]
//
// --from starts at that level number (1 to 10) instead of the first. --car drives that car of
// the catalogue (0 to 5); the default is the hatchback, the car the levels' limits are measured
// with. --trace on writes the engine's trace to standard error (the crash test reads
// "ghost-saved LEVEL" from it). No ads are served (an empty scripted ad
// network), as in the scene tests: an interstitial takes the input until a player closes it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "game_modules.h"
#include "platform/host/host.h"
#include "platform/runtime/registry.h"
#include "support/autopilot.h"

namespace {

const char* Outcome(platform::vehicle::LevelResult result) {
    switch (result) {
        case platform::vehicle::LevelResult::Won: return "won";
        case platform::vehicle::LevelResult::OutOfTime: return "out of time";
        case platform::vehicle::LevelResult::TooManyTouches: return "too many touches";
        case platform::vehicle::LevelResult::DeathZone: return "into a death zone";
        case platform::vehicle::LevelResult::Playing: return "not finished";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    platform::HostOptions options;
    options.headless = true;
    options.scene = "City";
    int from = 1;
    int car = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--assets") options.assets = argv[i + 1];
        else if (flag == "--prefs") options.prefsFile = argv[i + 1];
        else if (flag == "--from") from = std::atoi(argv[i + 1]);
        else if (flag == "--car") car = std::atoi(argv[i + 1]);
        else if (flag == "--trace") options.trace = std::string(argv[i + 1]) == "on";
        else {
            std::cerr << "usage: career_autopilot --assets DIR --prefs FILE [--from LEVEL] [--car INDEX] [--trace on]\n";
            return 2;
        }
    }
    if (options.assets.empty() || options.prefsFile.empty() || argc % 2 == 0 || from < 1 || from > 10 || car < 0) {
        std::cerr << "usage: career_autopilot --assets DIR --prefs FILE [--from LEVEL] [--car INDEX] [--trace on]\n";
        return 2;
    }
    // An empty script: the scripted network that serves nothing.
    const std::filesystem::path noAds = std::filesystem::temp_directory_path() / "career_autopilot_no_ads.txt";
    std::ofstream(noAds).flush();
    options.adNetwork = "scripted:" + noAds.string();
    options.setPrefs = {"CurrentScene=text:Levels", "LevelID=int:" + std::to_string(from - 1), "CarIndex=int:" + std::to_string(car)};
    platform::ComponentRegistry registry;
    Kelvaro::RegisterAllComponents(registry);
    std::ostringstream quiet;
    platform::Host host(options, registry, quiet, std::cerr);
    if (!host.Boot()) return 1;
    const auto runs = test::PlayCareer(host.engine(), [&] { host.Frame(); }, 11 - from);
    int won = 0;
    for (const test::LevelRun& run : runs) {
        std::cout << "level " << run.level + 1 << ": " << Outcome(run.result) << std::fixed << std::setprecision(2)
                  << ", " << run.seconds << " s of " << run.limit << ", " << run.touches << " touches, " << run.stars
                  << " stars\n";
        won += run.result == platform::vehicle::LevelResult::Won ? 1 : 0;
    }
    return won == 11 - from ? 0 : 1;
}
