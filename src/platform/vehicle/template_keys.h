#pragma once
// The preference keys the car-game template reads and writes. Their texts are a stored format
// shared with the game's own code, which keeps the same texts in its key catalogue: never change
// one. Indexed keys are a prefix followed directly by a decimal index ("Completed" + 3 is
// "Completed3").
#include <string>
#include <string_view>

namespace platform::vehicle::keys {

inline constexpr std::string_view Completed = "Completed";  // + level index, int: 1 once the level was won
inline constexpr std::string_view Star = "Star";            // + level index, int: best stars, 1 .. 3
inline constexpr std::string_view Minutes = "Minutes";      // + level index, float: whole minutes of the best time
inline constexpr std::string_view Seconds = "Seconds";      // + level index, float: the seconds past those minutes
inline constexpr std::string_view CarColor = "CarColor";    // + car number, int: index into the car's palette
inline constexpr std::string_view AmbientSound = "AmbientSound";  // int: 3 on, 0 off
inline constexpr std::string_view Shaft = "Shaft";                // int: 3 on, 0 off
inline constexpr std::string_view ControlType = "ControlType";    // int: the control scheme

// Integer switches are 3 for on and 0 for off.
inline constexpr int On = 3;
inline constexpr int Off = 0;

inline std::string Indexed(std::string_view prefix, int index) { return std::string(prefix) + std::to_string(index); }

}  // namespace platform::vehicle::keys
