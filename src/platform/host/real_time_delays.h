#pragma once
// Waits of wall-clock time that never block the main thread, for work that must keep its
// rhythm whatever the game's time scale or frame rate (ad breaks). A wait ends on a
// background timer thread; its continuation then runs on the main thread at the start of
// a frame (step 1). Runs with a fixed frame time (headless, pictures) count the engine's real-time
// clock instead, on the main thread, so they repeat exactly.
//
// A wait is owned by its handle: destroying or cancelling the handle before the wait ends
// means the continuation never runs, which is how a component that goes away stops one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/engine.h"

namespace platform {

class RealTimeDelays : public Subsystem {
public:
    enum class Clock {
        Wall,    // a timer thread on the steady clock
        Engine,  // the engine's real-time clock, checked at the start of every frame
    };

    // The state of one wait, shared by its handle, the timer and the posted continuation.
    struct Wait {
        std::function<void()> action;
        bool cancelled = false;  // main thread only
        bool done = false;       // main thread only: the continuation ran (or there was none)
    };

    class Handle {
    public:
        Handle() = default;
        explicit Handle(std::shared_ptr<Wait> wait) : _wait(std::move(wait)) {}
        Handle(Handle&&) noexcept = default;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle() { Cancel(); }

        void Cancel();
        // Whether the wait has ended and its continuation ran.
        bool done() const { return _wait && _wait->done; }
        bool pending() const { return _wait && !_wait->done && !_wait->cancelled; }

    private:
        std::shared_ptr<Wait> _wait;
    };

    RealTimeDelays(Engine& engine, Clock clock);
    ~RealTimeDelays() override;
    RealTimeDelays(const RealTimeDelays&) = delete;
    RealTimeDelays& operator=(const RealTimeDelays&) = delete;

    // Runs `action` (may be empty) on the main thread once `seconds` of real time have passed.
    [[nodiscard]] Handle After(double seconds, std::function<void()> action);

    void Poll() override;
    Clock clock() const { return _clock; }

private:
    struct Timer {
        double due;  // engine real time, or seconds on the steady clock since this service began
        std::uint64_t order;
        std::shared_ptr<Wait> wait;
    };
    static void Finish(const std::shared_ptr<Wait>& wait);
    double SteadyNow() const;
    void Run();

    Engine* _engine;
    Clock _clock;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
    std::mutex _mutex;  // guards _timers and _order for the timer thread
    std::condition_variable _changed;
    bool _stopping = false;  // guarded by _mutex: the timer thread ends
    std::vector<Timer> _timers;
    std::vector<Timer> _ended;  // waits the timer thread saw end, for the next frame
    std::uint64_t _order = 0;
    std::thread _thread;  // last: it stops before the rest goes
};

}  // namespace platform
