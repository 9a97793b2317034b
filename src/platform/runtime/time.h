#pragma once
// The game's clocks. Game time is real time multiplied by the time scale; a
// headless run advances real time by a fixed step per frame.

namespace platform {

class Time {
public:
    double time() const { return _time; }                  // game seconds since start
    float deltaTime() const { return _deltaTime; }          // game seconds of this frame
    double realtimeSinceStartup() const { return _realTime; }
    float unscaledDeltaTime() const { return _unscaledDeltaTime; }
    float timeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }
    long frameCount() const { return _frameCount; }

    // Advances both clocks by `realSeconds`, at the start of a frame.
    void Advance(float realSeconds) {
        ++_frameCount;
        _unscaledDeltaTime = realSeconds;
        _deltaTime = realSeconds * _timeScale;
        _realTime += realSeconds;
        _time += _deltaTime;
    }

private:
    double _time = 0.0;
    double _realTime = 0.0;
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    float _timeScale = 1.0f;
    long _frameCount = 0;
};

}  // namespace platform
