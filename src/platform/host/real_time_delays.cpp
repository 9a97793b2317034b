/*
 * Runs actions after a delay in real time, from Poll. After queues a timer; on the wall clock a
 * thread in Run moves due timers from _timers to _ended, otherwise Poll picks them by the engine's
 * clock. _mutex guards the lists, _order and _stopping, but not a wait's flags, which the thread
 * must leave alone.
 */
#include "platform/host/real_time_delays.h"

#include <algorithm>

namespace platform {

RealTimeDelays::Handle& RealTimeDelays::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        Cancel();
        _wait = std::move(other._wait);
    }
    return *this;
}

void RealTimeDelays::Handle::Cancel() {
    // The timer stays queued; Finish skips it by this flag once it falls due.
    if (_wait) _wait->cancelled = true;
    _wait.reset();
}

RealTimeDelays::RealTimeDelays(Engine& engine, Clock clock) : _engine(&engine), _clock(clock) {
    if (_clock == Clock::Wall) _thread = std::thread([this] { Run(); });
}

RealTimeDelays::~RealTimeDelays() {
    if (_thread.joinable()) {
        {
            std::lock_guard lock(_mutex);
            // Set under the lock, or Run could miss the notify between its test and its sleep, and
            // join() would hang.
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
}

double RealTimeDelays::SteadyNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

void RealTimeDelays::Finish(const std::shared_ptr<Wait>& wait) {
    if (wait->cancelled || wait->done) return;
    // Marked before the call, so an action that leads back here cannot run twice.
    wait->done = true;
    if (wait->action) wait->action();
}

RealTimeDelays::Handle RealTimeDelays::After(double seconds, std::function<void()> action) {
    auto wait = std::make_shared<Wait>();
    wait->action = std::move(action);
    const double now = _clock == Clock::Wall ? SteadyNow() : _engine->time().realtimeSinceStartup();
    {
        // The timer thread only ever moves the wait along; its flags stay on the main thread.
        std::lock_guard lock(_mutex);
        // A negative delay counts as zero, and even then the action waits for a Poll.
        _timers.push_back({now + std::max(seconds, 0.0), _order++, wait});
    }
    _changed.notify_all();
    return Handle(std::move(wait));
}

void RealTimeDelays::Poll() {
    std::vector<Timer> due;
    {
        std::lock_guard lock(_mutex);
        if (_clock == Clock::Wall) {
            due.swap(_ended);
        } else {
            const double now = _engine->time().realtimeSinceStartup();
            std::erase_if(_timers, [&](Timer& t) {
                if (t.due > now + 1e-9) return false;
                due.push_back(std::move(t));
                return true;
            });
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // The lock is released by now, so an action may call After; its timer waits for a later Poll.
    for (const Timer& t : due) Finish(t.wait);
}

void RealTimeDelays::Run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_timers.empty()) {
            _changed.wait(lock, [&] { return _stopping || !_timers.empty(); });
            continue;
        }
        const auto next = std::min_element(_timers.begin(), _timers.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        // With a timer due at 5.0 and the clock at 3.0 this waits 2.0 seconds; adding one due at
        // 4.0 changes _order and ends the wait early.
        const double wait = next->due - SteadyNow();
        if (wait > 0.0) {
            // A new timer may fall due sooner: wake for it, then look again.
            const std::uint64_t seen = _order;
            _changed.wait_for(lock, std::chrono::duration<double>(wait), [&] { return _stopping || _order != seen; });
            continue;
        }
        // The continuation touches the scene: the main thread runs it at its next frame.
        _ended.push_back(std::move(*next));
        _timers.erase(next);
    }
}

}  // namespace platform
