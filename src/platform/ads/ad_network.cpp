#include "platform/ads/ad_network.h"

#include <algorithm>

namespace platform::ads {

std::string AdInfo::ToString() const {
    return "{network: " + network + ", adUnit: " + adUnit + ", creative: " + creative + "}";
}

void AdNetwork::Queue(double delay, std::function<void()> raise) {
    _pending.push_back({_clock + std::max(delay, 0.0), _queued++, std::move(raise)});
}

std::size_t AdNetwork::Advance(double realNow) {
    if (_lastRealNow && !_paused) _clock += std::max(realNow - *_lastRealNow, 0.0);
    _lastRealNow = realNow;
    Tick();
    // Due events in the order they fall due, ties in the order queued. Handlers may queue
    // more; those wait for the next frame, so no call ever answers itself at once.
    std::vector<Pending> due;
    std::erase_if(_pending, [&](Pending& p) {
        if (p.due > _clock + 1e-9) return false;
        due.push_back(std::move(p));
        return true;
    });
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    const std::size_t dropped = due.size() > kMaxEventsPerFrame ? due.size() - kMaxEventsPerFrame : 0;
    due.resize(due.size() - dropped);
    for (const Pending& p : due) p.raise();
    return dropped;
}

}  // namespace platform::ads
