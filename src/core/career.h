#pragma once
// The career's size: the garage shows a tile for each level and the driving scene defines each
// (`--check-scenes` says when the city's levels and this disagree).
namespace Kelvaro {

inline constexpr int MaxLevels = 10;

}  // namespace Kelvaro
