#include "platform/render/quality.h"

#include <algorithm>

namespace platform::render {

Quality QualityFromStored(int value) {
    return value >= static_cast<int>(Quality::Low) && value <= static_cast<int>(Quality::Auto) ? static_cast<Quality>(value)
                                                                                                : kDefaultQuality;
}

QualityLevel LevelOf(Quality quality) {
    switch (quality) {
        // A software rasteriser (and a weak GPU) pays for every pixel: 35 % of the resolution a side
        // is an eighth of the view's fill, and the 2048-texel shadow map is four million depth
        // texels a frame. What Low still pays for is the UI at full size and the scale-up.
        case Quality::Low: return {.renderScale = 0.35f, .shadowMapSize = 0, .mirrors = false, .postEffects = false};
        case Quality::Medium: return {.renderScale = 0.7f, .shadowMapSize = 1024, .mirrors = false, .postEffects = false};
        case Quality::High:
        case Quality::Auto: break;
    }
    return {};
}

void AutoRenderScale::SceneStarted() {
    _sceneSeconds = 0.0f;
    _windowSeconds = 0.0f;
    _windowFrames = 0;
}

float AutoRenderScale::Frame(float frameSeconds) {
    _sceneSeconds += frameSeconds;
    if (_sceneSeconds < kSettleSeconds || _sceneSeconds > kAdaptSeconds) return _scale;
    _windowSeconds += frameSeconds;
    ++_windowFrames;
    if (_windowSeconds < kWindowSeconds) return _scale;
    const float rate = static_cast<float>(_windowFrames) / _windowSeconds;
    _windowSeconds = 0.0f;
    _windowFrames = 0;
    if (rate < 55.0f) _scale = std::max(kMin, _scale - kStep);
    else if (rate > 80.0f) _scale = std::min(kMax, _scale + kStep);
    return _scale;
}

}  // namespace platform::render
