#pragma once
// Quality presets: what a frame may cost the device. Low, Medium and High trade the 3D view's
// resolution (drawn smaller and scaled up), the sun's shadows, the mirror images in glossy
// floors and the cameras' post effects for frame time; Auto keeps High's looks and moves the
// render scale to hold 60 frames a second. The UI is always drawn at the window's full
// resolution. The choice is stored under "Quality" (settings.h writes it) and applies from the
// next frame drawn.
#include <string_view>

namespace platform::render {

enum class Quality { Low = 0, Medium = 1, High = 2, Auto = 3 };

inline constexpr std::string_view kQualityKey = "Quality";
inline constexpr Quality kDefaultQuality = Quality::High;

// A stored value; anything that is not a preset's number reads as the default.
Quality QualityFromStored(int value);

struct QualityLevel {
    float renderScale = 1.0f;  // of the window, a side
    int shadowMapSize = 2048;  // texels a side; 0: no shadows
    bool mirrors = true;       // glossy floors show mirror images (else they draw as plain floors)
    bool postEffects = true;   // bloom and light shafts, where a camera has them switched on
};

// The fixed part of a preset (Auto: High's, at the render scale AutoRenderScale gives).
QualityLevel LevelOf(Quality quality);

// Auto's render scale. For the first seconds of a scene it watches the frames' real durations
// and, where half a second of them averages under 55 frames a second, steps the scale down; over
// 80 frames a second, back up. The gap between the two rates and a pause after each step keep
// it from see-sawing between two scales the player would see swap; after those first seconds
// the scale holds until the next scene. Frames of fixed length (headless and picture runs) never
// move it.
class AutoRenderScale {
public:
    static constexpr float kMin = 0.5f, kMax = 1.0f, kStep = 0.125f;
    static constexpr float kAdaptSeconds = 8.0f;  // of each scene
    static constexpr float kSettleSeconds = 0.5f; // first frames of a scene are loading, not drawing
    static constexpr float kWindowSeconds = 0.5f;

    // A new scene: start watching again, from the scale reached so far.
    void SceneStarted();
    // One frame drawn, `frameSeconds` long in real time; gives the scale to draw the next at.
    float Frame(float frameSeconds);
    float scale() const { return _scale; }

private:
    float _scale = kMax;
    float _sceneSeconds = 0.0f;
    float _windowSeconds = 0.0f;
    int _windowFrames = 0;
};

}  // namespace platform::render
