// FnHold: reports the fn key held by itself for a moment, and the end of that hold.
#pragma once

#include "platform/event_monitors.h"
#include "platform/input_services.h"
#include "platform/platform.h"
#include "platform/subscription.h"
#include "platform/work_item.h"

#include <functional>

namespace vesk {

/// Watches the keyboard of every application (a global monitor of flag changes and key downs).
/// fn pressed alone and held for `holdDelay` reports `onBegin`; releasing it, adding another
/// modifier or typing any key then reports `onEnd`. Anything of that kind before the delay
/// cancels the wait without a callback. Main thread.
class FnHold {
public:
    static constexpr double holdDelay = 0.3;

    FnHold(const Platform& platform, const InputServices& input);
    FnHold(const FnHold&) = delete;
    FnHold& operator=(const FnHold&) = delete;
    ~FnHold();

    std::function<void()> onBegin;
    std::function<void()> onEnd;

    /// Installs the monitor unless it is there; a platform that gives none leaves it for a
    /// later start to try again.
    void start();

    /// onBegin was sent and onEnd not yet.
    bool holding() const { return holding_; }
    /// fn is down alone and the delay runs.
    bool waiting() const { return pending_.isPending(); }
    bool monitoring() const { return monitor_.isActive(); }

private:
    void handle(const MonitorEvent& event);

    Dispatch& dispatch_;
    EventMonitors& monitors_;
    Subscription monitor_;
    WorkItem pending_;
    bool holding_ = false;
};

} // namespace vesk
