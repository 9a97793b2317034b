#pragma once
// TimedRoutine: a C++20 coroutine owned by a component.
//
//   TimedRoutine Blink() { co_await WaitForSeconds{2.0f}; Show(); }
//   StartRoutine(Blink());
//
// Waits: WaitForSeconds (game time, follows the time scale), WaitForSecondsRealtime,
// NextFrame and EndOfFrame. A routine ends when its owner's object is deactivated
// or destroyed; destroying the coroutine frame releases what it held.
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/compat/coroutine.h"

namespace platform {

class Component;
class Time;

enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame };

class TimedRoutine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double amount = 0.0;
        std::exception_ptr failure;

        TimedRoutine get_return_object() { return TimedRoutine{Handle::from_promise(*this)}; }
        compat::suspend_always initial_suspend() noexcept { return {}; }
        compat::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = compat::coroutine_handle<promise_type>;

    TimedRoutine() = default;
    TimedRoutine(TimedRoutine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    TimedRoutine& operator=(TimedRoutine&& other) noexcept;
    TimedRoutine(const TimedRoutine&) = delete;
    TimedRoutine& operator=(const TimedRoutine&) = delete;
    ~TimedRoutine();

    explicit operator bool() const { return static_cast<bool>(_handle); }
    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }

private:
    explicit TimedRoutine(Handle h) : _handle(h) {}
    Handle _handle;
};

namespace detail {
struct Wait {
    WaitKind kind;
    double amount;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedRoutine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().amount = amount;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForSeconds : detail::Wait {
    explicit WaitForSeconds(double seconds) : Wait{WaitKind::GameSeconds, seconds} {}
};
struct WaitForSecondsRealtime : detail::Wait {
    explicit WaitForSecondsRealtime(double seconds) : Wait{WaitKind::RealSeconds, seconds} {}
};
struct NextFrame : detail::Wait {
    NextFrame() : Wait{WaitKind::NextFrame, 0.0} {}
};
struct EndOfFrame : detail::Wait {
    EndOfFrame() : Wait{WaitKind::EndOfFrame, 0.0} {}
};

// Runs the routines of every component; the engine drives it from its frame.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : _time(&time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait, then keeps it until it ends.
    void Start(Component& owner, TimedRoutine routine);
    void StopOwnedBy(const Component& owner);
    // Resumes every routine whose frame, game or real wait is over.
    void ResumeDue();
    void ResumeEndOfFrame();
    std::size_t count() const { return _entries.size(); }

private:
    struct Entry {
        const Component* owner;
        TimedRoutine::Handle handle;
        WaitKind wait;
        double deadline;
        long frame;  // the frame the wait began in
        bool stopped;
    };
    void Resume(std::size_t index);
    bool Due(const Entry& e, WaitKind phase) const;
    void Sweep();

    const Time* _time;
    std::vector<Entry> _entries;
    int _running = 0;  // resumes in progress; frames are freed only outside them
};

}  // namespace platform
