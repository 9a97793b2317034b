#pragma once
// A ghost's path: the car's pose at a fixed rate from the start of a level, and its compact
// encoding for the ghost store.
//
// The encoding: "KGHO", a format version byte, then as unsigned LEB128 varints the level index,
// the rate (poses a second) and the number of poses, then each pose as seven zigzag varints:
// the change of x, y and z in millimetres and of the rotation's x, y, z and w in 1/32767 since
// the pose before, and at the end a 32-bit FNV-1a checksum of everything before it. A car that
// drives at walking pace through a level takes some 8 bytes a pose, 400 a second at 50 poses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/runtime/math.h"

namespace Kelvaro::Game {

struct GhostPose {
    platform::Vec3 position{0.0f};
    platform::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct GhostPath {
    static constexpr std::uint8_t kVersion = 1;
    static constexpr int kMaxSeconds = 3600;  // a longer path is not a level's

    int level = 0;
    int rate = 50;  // poses a second
    std::vector<GhostPose> poses;

    float duration() const;
    // The pose `seconds` after the start, blended between the two nearest; the last one after the end.
    GhostPose At(float seconds) const;

    std::vector<std::uint8_t> Encode() const;
    // Nullopt, with `why`, for bytes that are not the path of a ghost of `level`: another format
    // or version, another level, cut short, or damaged.
    static std::optional<GhostPath> Decode(std::span<const std::uint8_t> bytes, int level, std::string& why);
};

}  // namespace Kelvaro::Game
