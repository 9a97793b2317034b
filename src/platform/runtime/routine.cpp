/*
 * Steps coroutines from one wait to the next and frees them once they end. Start moves a routine
 * into an entry and runs it to its first wait. The two resume passes ask Due which entries may go
 * on, and Resume copies the next wait from the promise into the entry. Ended or stopped entries
 * are only marked, and Sweep destroys them when no resume is in progress.
 */
#include "platform/runtime/routine.h"

#include <algorithm>

#include "platform/runtime/time.h"

namespace platform {

TimedRoutine& TimedRoutine::operator=(TimedRoutine&& other) noexcept {
    if (this != &other) {
        if (_handle) _handle.destroy();
        _handle = other._handle;
        other._handle = {};
    }
    return *this;
}

TimedRoutine::~TimedRoutine() {
    if (_handle) _handle.destroy();
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : _entries)
        if (e.handle) e.handle.destroy();
}

void RoutineScheduler::Start(Component& owner, TimedRoutine routine) {
    if (!routine) return;
    _entries.push_back({&owner, routine.Release(), WaitKind::None, 0.0, _time->frameCount(), false});
    Resume(_entries.size() - 1);
    Sweep();
}

void RoutineScheduler::StopOwnedBy(const Component& owner) {
    for (Entry& e : _entries)
        if (e.owner == &owner) e.stopped = true;
    Sweep();
}

bool RoutineScheduler::Due(const Entry& e, WaitKind phase) const {
    // A wait begun in this frame cannot end in it, so WaitForSeconds{0} still skips a frame;
    // end-of-frame waits are exempt.
    if (e.stopped || (e.frame == _time->frameCount() && e.wait != WaitKind::EndOfFrame)) return false;
    if (phase == WaitKind::EndOfFrame) return e.wait == WaitKind::EndOfFrame;
    switch (e.wait) {
        case WaitKind::NextFrame: return true;
        case WaitKind::GameSeconds: return _time->time() >= e.deadline;
        case WaitKind::RealSeconds: return _time->realtimeSinceStartup() >= e.deadline;
        default: return false;
    }
}

void RoutineScheduler::Resume(std::size_t index) {
    // Entries may be appended during the resume, so re-read by index afterwards.
    TimedRoutine::Handle handle = _entries[index].handle;
    ++_running;
    handle.resume();
    --_running;
    Entry& e = _entries[index];
    auto& promise = handle.promise();
    if (handle.done()) {
        e.stopped = true;
        if (promise.failure) {
            const std::exception_ptr failure = promise.failure;
            promise.failure = nullptr;
            std::rethrow_exception(failure);
        }
        return;
    }
    e.wait = promise.wait;
    e.frame = _time->frameCount();
    // Deadlines are absolute: at game time 10, a wait of 2 seconds gives 12, which Due compares
    // with the clock.
    e.deadline = e.wait == WaitKind::GameSeconds   ? _time->time() + promise.amount
                 : e.wait == WaitKind::RealSeconds ? _time->realtimeSinceStartup() + promise.amount
                                                   : 0.0;
}

void RoutineScheduler::ResumeDue() {
    // Only routines waiting before this pass: ones started during it wait for the next frame.
    const std::size_t n = _entries.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Due(_entries[i], WaitKind::None)) Resume(i);
    Sweep();
}

void RoutineScheduler::ResumeEndOfFrame() {
    const std::size_t n = _entries.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Due(_entries[i], WaitKind::EndOfFrame)) Resume(i);
    Sweep();
}

void RoutineScheduler::Sweep() {
    // A routine may start or stop others while it runs. Erasing then would shift the indices that
    // outer passes hold and could destroy a running frame.
    if (_running > 0) return;
    std::erase_if(_entries, [](Entry& e) {
        if (!e.stopped) return false;
        e.handle.destroy();
        return true;
    });
}

}  // namespace platform
