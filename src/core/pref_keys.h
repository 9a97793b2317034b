#pragma once
// Every key the game keeps in the preference store, with its type and meaning. Keys are
// case-sensitive and their text is a stored format: never change one. Each constant is named
// after its key text with the first letter capitalised.
//
// Indexed keys are a prefix followed directly by a non-negative decimal index; the constants
// below marked "+ i" are such prefixes, to be used only through Indexed().
#include <algorithm>
#include <cassert>
#include <charconv>
#include <string>
#include <string_view>

namespace Kelvaro::PrefKeys {

// Garage. Car index i is the 0-based position of a car in the garage catalogue.
inline constexpr std::string_view CarIndex = "CarIndex";    // int: selected car, 0 .. cars - 1
inline constexpr std::string_view BoughtCar = "BoughtCar";  // + i, int: 1 = car i owned (car 0 always)
inline constexpr std::string_view CarID = "CarID";          // int: car whose paint the colour picker stores
inline constexpr std::string_view CarColor = "CarColor";    // + CarID value, int: index into the colour list
inline constexpr std::string_view DH = "DH";                // + i, float 0..1: default body colour hue of car i
inline constexpr std::string_view DS = "DS";                // + i, float 0..1: default body colour saturation
inline constexpr std::string_view DV = "DV";                // + i, float 0..1: default body colour value
inline constexpr std::string_view DWindowH = "DWindowH";    // + i, float 0..1: default glass colour hue
inline constexpr std::string_view DWindowS = "DWindowS";    // + i, float 0..1: default glass colour saturation
inline constexpr std::string_view DWindowV = "DWindowV";    // + i, float 0..1: default glass colour value
inline constexpr std::string_view DNH = "DNH";              // + i, float 0..1: default neon colour hue
inline constexpr std::string_view DNS = "DNS";              // + i, float 0..1: default neon colour saturation
inline constexpr std::string_view DNV = "DNV";              // + i, float 0..1: default neon colour value

// Career. Level index i is the level number - 1: 0 .. MaxLevels - 1 (career.h).
inline constexpr std::string_view LevelID = "LevelID";      // int: career level to play, 0 .. 9
inline constexpr std::string_view Completed = "Completed";  // + i, int: present once level i was finished
inline constexpr std::string_view Star = "Star";            // + i, int: stars earned on level i, 0 .. 3
inline constexpr std::string_view Minutes = "Minutes";      // + i, float: minutes of level i's time result
inline constexpr std::string_view Seconds = "Seconds";      // + i, float: seconds of level i's time result
// int: 1-based level in progress, 1 .. 11 (leading run of Completed keys + 1)
inline constexpr std::string_view LevelsInProgress = "LevelsInProgress";

// Play mode and launches.
inline constexpr std::string_view CurrentScene = "CurrentScene";  // text: "Levels" (career) or "City" (free drive)
inline constexpr std::string_view IsFirstLaunch = "IsFirstLaunch";  // int: garage loads through the scene loader
inline constexpr std::string_view Countlounch = "countlounch";      // int: non-zero hides the rate pop-up; never set
inline constexpr std::string_view RateOfferHeld = "RateOfferHeld";  // int: 1 while a good moment's rating offer waits for a garage visit without an ad

// Driving settings. The switches count as on only at 3.
inline constexpr std::string_view ControlType = "ControlType";    // int: 0 steer, 1 on-screen arrows, 3 keyboard
inline constexpr std::string_view AmbientSound = "AmbientSound";  // int: 3 plays the ambient sound, 0 off
inline constexpr std::string_view Shaft = "Shaft";                // int: 3 enables the light shafts, 0 off
inline constexpr std::string_view AmplifyColor = "amplifyColor";  // int: 3 enables bloom; never set
inline constexpr std::string_view ControlsHintSeen = "ControlsHintSeen";  // int: 1 once the controls hint was read

// City coins. Coin index m is a coin's MoneyIndex from scene data.
inline constexpr std::string_view AllCoinCount = "AllCoinCount";  // int: coins collected over all runs
inline constexpr std::string_view Num = "Num";                    // + m, int: 1 = coin m collected

// Rewarded unlocks have no fixed key: each RewardedConstraint uses its own scene-stored UUID
// text (lowercase, 8-4-4-4-12) as the key, int, non-zero = unlocked.

// The key `prefix` + `index`, e.g. Indexed(BoughtCar, 3) == "BoughtCar3".
inline std::string Indexed(std::string_view prefix, int index) {
    assert(index >= 0 && "preference key indices are never negative");
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), std::max(index, 0)).ptr;
    std::string key;
    key.reserve(prefix.size() + static_cast<std::size_t>(end - digits));
    key.append(prefix).append(digits, end);
    return key;
}

}  // namespace Kelvaro::PrefKeys
