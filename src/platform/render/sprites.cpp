/*
 * Turns a short description of an icon or panel into a white picture whose alpha holds the shape.
 * ParseSpriteDesc accepts JSON or a compact string, which it first rewrites as a JSON object so
 * that both forms pass the same checks. DrawSprite then evaluates a signed distance at each
 * pixel's centre and converts it to coverage, which gives smooth edges at the size asked for.
 * SliceInsets works from the same description and tells how much of a rounded box's border must
 * not stretch. Nothing mutable is shared between calls.
 */
#include "platform/render/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

namespace platform::render {
namespace {

// ---- Signed distances: negative inside, in the units of the point ----

float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    // The projection onto the line is clamped to the segment, so beyond either end the distance is
    // to that end point. a and b must differ, because the squared length is a divisor.
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - a - ab * t);
}

float Circle(glm::vec2 p, glm::vec2 centre, float radius) { return glm::length(p - centre) - radius; }

// Measures to a box shrunk by the radius, then grows the result back by it, which rounds the
// corners. With half 10 and radius 4, the point (12, 0) gives q = (6, -6), and 6 - 4 = 2 outside.
float RoundedBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
    const glm::vec2 q = glm::abs(p - centre) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Any simple polygon; inside by the crossing count.
float Polygon(glm::vec2 p, std::span<const glm::vec2> corners) {
    float nearest = std::numeric_limits<float>::max();
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is included.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const glm::vec2 a = corners[j], b = corners[i];
        nearest = std::min(nearest, SegmentDistance(p, a, b));
        // Comparing with > on both ends counts a corner shared by two edges once, and skips level
        // edges, whose b.y - a.y would divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside ? -nearest : nearest;
}

// Cuts the hole out: negating its distance swaps inside and outside, and max keeps what lies in
// both.
float Without(float shape, float hole) { return std::max(shape, -hole); }

// ---- Shapes in unit space: x right, y up, drawn within [-1, 1] ----

constexpr float kPi = glm::pi<float>();

// Ten corners 36 degrees apart, alternating radius 1 and 0.5 from the top. The lowest points are
// at sin 234° = -0.809, leaving a gap of 0.191, hence the shift of 0.0955. The table is built on
// the first call and kept.
float Star(glm::vec2 p) {
    static const auto corners = [] {
        std::array<glm::vec2, 10> c{};
        for (std::size_t i = 0; i < c.size(); ++i) {
            const float angle = 0.5f * kPi + static_cast<float>(i) * kPi / 5.0f;
            // Lowered by half the gap under the bottom points, so the star sits centred.
            c[i] = (i % 2 == 0 ? 1.0f : 0.5f) * glm::vec2(std::cos(angle), std::sin(angle)) - glm::vec2(0, 0.0955f);
        }
        return c;
    }();
    return Polygon(p, corners);
}

float Lock(glm::vec2 p) {
    const float body = RoundedBox(p, {0, -0.25f}, {0.7f, 0.55f}, 0.15f);
    const glm::vec2 arc{0, 0.3f};
    const float radius = 0.42f;
    // Just the upper half of the ring counts. The lower half would pass through y = -0.12, across
    // the keyhole.
    const float bow = p.y >= arc.y ? std::abs(glm::length(p - arc) - radius) : std::numeric_limits<float>::max();
    const float legs =
        std::min(SegmentDistance(p, {-radius, arc.y}, {-radius, 0}), SegmentDistance(p, {radius, arc.y}, {radius, 0}));
    // Half the stroke's width is taken off a centre line's distance to give it thickness. The top
    // of the bow ends at 0.3 + 0.42 + 0.08 = 0.8, mirroring the body's bottom at -0.8.
    const float shackle = std::min(bow, legs) - 0.08f;
    const float keyhole = std::min(Circle(p, {0, -0.15f}, 0.13f), RoundedBox(p, {0, -0.38f}, {0.05f, 0.2f}, 0.03f));
    // The keyhole is cut before the shackle joins, so it takes nothing from the shackle.
    return std::min(Without(body, keyhole), shackle);
}

float Arrow(glm::vec2 p) {
    static constexpr std::array<glm::vec2, 7> corners{
        {{-0.85f, 0.2f}, {0.1f, 0.2f}, {0.1f, 0.6f}, {0.85f, 0}, {0.1f, -0.6f}, {0.1f, -0.2f}, {-0.85f, -0.2f}}};
    // Growing the outline moves the tip from 0.85 to 0.9, still within unit space.
    return Polygon(p, corners) - 0.05f;  // softly rounded corners
}

// Drawn within x [-1, 1], y [-0.5, 0.5].
float Car(glm::vec2 p) {
    static constexpr std::array<glm::vec2, 10> body{{{-0.95f, -0.3f},
                                                     {-0.95f, 0.02f},
                                                     {-0.8f, 0.08f},
                                                     {-0.45f, 0.1f},
                                                     {-0.25f, 0.44f},
                                                     {0.22f, 0.44f},
                                                     {0.45f, 0.1f},
                                                     {0.88f, 0.02f},
                                                     {0.95f, -0.12f},
                                                     {0.95f, -0.3f}}};
    static constexpr std::array<glm::vec2, 4> rearWindow{
        {{-0.22f, 0.37f}, {-0.04f, 0.37f}, {-0.04f, 0.15f}, {-0.37f, 0.15f}}};
    static constexpr std::array<glm::vec2, 4> frontWindow{
        {{0.02f, 0.37f}, {0.19f, 0.37f}, {0.36f, 0.15f}, {0.02f, 0.15f}}};
    const glm::vec2 rear{-0.55f, -0.28f}, front{0.55f, -0.28f};
    const float arches = std::min(Circle(p, rear, 0.25f), Circle(p, front, 0.25f));
    const float windows = std::min(Polygon(p, rearWindow), Polygon(p, frontWindow));
    const float wheels = std::min(Circle(p, rear, 0.19f), Circle(p, front, 0.19f));
    // The wheels join last, since the arches would otherwise cut them away. Arch radius 0.25
    // against wheel radius 0.19 leaves a gap of 0.06 around each wheel.
    return std::min(Without(Without(Polygon(p, body), arches), windows), wheels);
}

float Gear(glm::vec2 p) {
    constexpr int kTeeth = 8;
    constexpr float sector = 2.0f * kPi / kTeeth;
    // Fold every tooth onto the one pointing right.
    float angle = std::atan2(p.y, p.x);
    // Takes off the nearest whole number of 45 degree sectors: 100 degrees is 2.2 sectors, rounds
    // to 2 and becomes 10.
    angle -= sector * std::round(angle / sector);
    const glm::vec2 q = glm::length(p) * glm::vec2(std::cos(angle), std::sin(angle));
    // The tooth spans x 0.66 to 0.98, so its root is buried in the wheel of radius 0.72 and no
    // seam shows.
    const float wheel = std::min(Circle(p, {0, 0}, 0.72f), RoundedBox(q, {0.82f, 0}, {0.16f, 0.13f}, 0.04f));
    return Without(wheel, Circle(p, {0, 0}, 0.3f));
}

float Check(glm::vec2 p) {
    const glm::vec2 start{-0.62f, 0.02f}, corner{-0.2f, -0.42f}, end{0.66f, 0.5f};
    return std::min(SegmentDistance(p, start, corner), SegmentDistance(p, corner, end)) - 0.13f;
}

// An extent smaller than the drawing would let DrawSprite scale it past the image's edges.
struct UnitShape {
    float (*distance)(glm::vec2);
    glm::vec2 extent;  // half size of the drawing in unit space
};

UnitShape UnitShapeOf(SpriteShape shape) {
    switch (shape) {
        case SpriteShape::Star: return {Star, {1, 1}};
        case SpriteShape::Lock: return {Lock, {1, 1}};
        case SpriteShape::Arrow: return {Arrow, {1, 1}};
        case SpriteShape::Car: return {Car, {1, 0.5f}};
        case SpriteShape::Gear: return {Gear, {1, 1}};
        case SpriteShape::Check: return {Check, {1, 1}};
        case SpriteShape::RoundedBox:
        case SpriteShape::Circle:
        case SpriteShape::Ring: break;
    }
    // A unit disc. A ring is this disc too, hollowed by its border in DrawSprite; a rounded box is
    // measured there directly in pixels.
    return {[](glm::vec2 p) { return glm::length(p) - 1.0f; }, {1, 1}};
}

// The "size" message in ParseSpriteDesc spells this limit out, so change both together.
constexpr int kMaxSide = 4096;

float MaxRadius(const SpriteDesc& desc) { return 0.5f * static_cast<float>(std::min(desc.width, desc.height)); }

}  // namespace

Image DrawSprite(const SpriteDesc& desc) {
    const int width = std::clamp(desc.width, 1, kMaxSide), height = std::clamp(desc.height, 1, kMaxSide);
    const glm::vec2 half(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
    const UnitShape unit = UnitShapeOf(desc.shape);
    // The tighter side decides, which keeps proportions. A car at 128x64 gets min(64 / 1, 32 /
    // 0.5) = 64 pixels per unit.
    const float pixelsPerUnit = std::min(half.x / unit.extent.x, half.y / unit.extent.y);
    const float radius = std::clamp(desc.radius, 0.0f, std::min(half.x, half.y));
    // A ring without a border gets a quarter of its radius, 8 pixels at 64x64. For other shapes 0
    // means filled.
    const float border = desc.shape == SpriteShape::Ring && desc.border <= 0.0f ? 0.25f * pixelsPerUnit : desc.border;

    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The pixel's centre measured from the middle of the image, with y flipped because
            // rows run downwards. At 64x64 the first pixel is (-31.5, 31.5).
            const glm::vec2 p(static_cast<float>(x) + 0.5f - half.x, half.y - static_cast<float>(y) - 0.5f);
            float distance = desc.shape == SpriteShape::RoundedBox ? RoundedBox(p, {0, 0}, half, radius)
                                                                   : unit.distance(p / pixelsPerUnit) * pixelsPerUnit;
            // Keeps a band reaching from the edge `border` pixels inwards. With border 8,
            // distances 0 and -8 both become 0, -4 becomes -4 (inside), and -10 becomes 2
            // (outside).
            if (border > 0.0f) distance = std::abs(distance + 0.5f * border) - 0.5f * border;
            // A pixel is covered by as much of it as lies inside the edge.
            const float coverage = std::clamp(0.5f - distance, 0.0f, 1.0f);
            // Only alpha is written; the colour stays white. A centre exactly on the edge gets
            // 128, and half a pixel further in gets 255.
            image.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] =
                static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    return image;
}

// The insets cover the rounded corner or the border, whichever is larger, rounded up to whole
// pixels: radius 7.5 with border 2 gives 8 on all sides. Other shapes have no part that can
// stretch.
std::optional<NineSlice> SliceInsets(const SpriteDesc& desc) {
    if (desc.shape != SpriteShape::RoundedBox) return std::nullopt;
    const int inset =
        static_cast<int>(std::ceil(std::clamp(std::max(desc.radius, desc.border), 0.0f, MaxRadius(desc))));
    return NineSlice{inset, inset, inset, inset};
}

namespace {

// Names match exactly, case included, and appear in this order in the unknown shape message.
constexpr std::array<std::pair<std::string_view, SpriteShape>, 9> kShapeNames{{
    {"roundedBox", SpriteShape::RoundedBox},
    {"circle", SpriteShape::Circle},
    {"ring", SpriteShape::Ring},
    {"star", SpriteShape::Star},
    {"lock", SpriteShape::Lock},
    {"arrow", SpriteShape::Arrow},
    {"car", SpriteShape::Car},
    {"gear", SpriteShape::Gear},
    {"check", SpriteShape::Check},
}};

// The whole text must be one JSON number: "12px", "" and ".5" yield nothing.
std::optional<float> NumberIn(std::string_view text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);  // locale-free, and no exceptions
    if (!value.is_number()) return std::nullopt;
    return value.get<float>();
}

// "shape:roundedBox size:128x64 radius:12" -> {"shape":"roundedBox","size":[128,64],"radius":12}
Result<nlohmann::json> ShortFormToObject(std::string_view text) {
    // Blank text leaves this empty, and ParseSpriteDesc then rejects it for having no shape. A
    // repeated key keeps its last value.
    nlohmann::json object = nlohmann::json::object();
    constexpr std::string_view separators = " \t\n,;";
    for (std::size_t start = text.find_first_not_of(separators); start != std::string_view::npos;
         start = text.find_first_not_of(separators, start)) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string_view item = text.substr(start, end - start);
        start = end;
        // Commas separate items, so "size:128,64" fails here on "64", which has no colon.
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return Fail("sprite: expected key:value, found \"" + std::string(item) + "\"");
        const std::string_view value = item.substr(colon + 1);
        const std::size_t by = value.find('x');
        nlohmann::json& field = object[std::string(item.substr(0, colon))];
        // Both halves around the first x must be numbers to make a pair. "roundedBox" contains an
        // x as well and has to stay a string.
        if (const auto number = NumberIn(value)) {
            field = *number;
        } else if (by != std::string_view::npos && NumberIn(value.substr(0, by)) && NumberIn(value.substr(by + 1))) {
            field = {*NumberIn(value.substr(0, by)), *NumberIn(value.substr(by + 1))};
        } else {
            field = std::string(value);
        }
    }
    return object;
}

bool ReadSide(const nlohmann::json& value, int& out) {
    // Judged by value, not by JSON type, because the short form stores 128 as a float. The range
    // is checked before the conversion to int.
    if (!value.is_number() || value.get<double>() != std::floor(value.get<double>())) return false;
    if (value.get<double>() < 1.0 || value.get<double>() > kMaxSide) return false;
    out = value.get<int>();
    return true;
}

bool ReadPixels(const nlohmann::json& value, float& out) {
    // Written as !(… >= 0) so that NaN is refused too.
    if (!value.is_number() || !(value.get<double>() >= 0.0) || !std::isfinite(value.get<double>())) return false;
    out = value.get<float>();
    return true;
}

Failure Bad(const std::string& message) { return Fail("sprite: " + message); }

}  // namespace

Result<SpriteDesc> ParseSpriteDesc(const nlohmann::json& value) {
    if (value.is_string()) {
        const auto object = ShortFormToObject(value.get_ref<const std::string&>());
        // The message already carries the "sprite: " prefix, so Bad would add it twice.
        if (!object) return Fail(object.error());
        // Recurses once at most, as the short form yields an object.
        return ParseSpriteDesc(*object);
    }
    if (!value.is_object() || !value.contains("shape") || !value["shape"].is_string()) {
        return Bad("expected \"shape:NAME ...\" or an object naming its \"shape\"");
    }

    SpriteDesc desc;
    const std::string& name = value["shape"].get_ref<const std::string&>();
    const auto known =
        std::find_if(kShapeNames.begin(), kShapeNames.end(), [&](const auto& entry) { return entry.first == name; });
    if (known == kShapeNames.end()) {
        std::string names;
        for (const auto& entry : kShapeNames) names.append(names.empty() ? "" : ", ").append(entry.first);
        return Bad("unknown shape \"" + name + "\" (known: " + names + ")");
    }
    // The shape is settled before the loop because the "radius" check depends on it.
    desc.shape = known->second;

    for (const auto& [key, field] : value.items()) {
        if (key == "shape") continue;
        if (key == "size") {
            // A single number makes a square: 64 means 64x64.
            const bool ok = field.is_array()
                                ? field.size() == 2 && ReadSide(field[0], desc.width) && ReadSide(field[1], desc.height)
                                : ReadSide(field, desc.width) && ReadSide(field, desc.height);
            if (!ok) return Bad("\"size\" must be N or WxH, whole pixels from 1 to 4096");
        } else if (key == "radius") {
            if (desc.shape != SpriteShape::RoundedBox) return Bad("only a roundedBox has a \"radius\"");
            if (!ReadPixels(field, desc.radius)) return Bad("\"radius\" must be a number of pixels, 0 or more");
        } else if (key == "border") {
            if (!ReadPixels(field, desc.border)) return Bad("\"border\" must be a number of pixels, 0 or more");
        } else {
            return Bad("unknown field \"" + key + "\"");
        }
    }
    // Checked after the loop since "size" sorts after "border" and "radius" and is read later. At
    // 64x64 a radius of 32 is allowed, but a border must stay below 32 to leave an opening.
    if (desc.radius > MaxRadius(desc)) return Bad("\"radius\" must be at most half the smaller side");
    if (desc.border >= MaxRadius(desc)) return Bad("\"border\" must be less than half the smaller side");
    return desc;
}

}  // namespace platform::render
