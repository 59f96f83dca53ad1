// SwitchObserver: a connection of its own that notes when the server maps, unmaps or configures
// a top-level window (or a window inside one), to time a switch from the outside.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace vesk::bench {

using Clock = std::chrono::steady_clock;

/// What the server did after a request, seen from the outside. Only changes that can show
/// count: maps and unmaps, and configures of mapped windows (Vesk's barrier window and
/// unmapped, iconified frames change nothing on screen).
struct SwitchTiming {
    /// From the request to the last map, unmap or configure before the quiet gap (the burst
    /// starts with the first event); absent when the server changed nothing within 2 s.
    std::optional<double> lastMs;
    /// Events in that burst.
    int events = 0;
    /// From the request to the first event after the quiet gap, within the tail watched.
    std::optional<double> lateMs;
    /// Vesk's window-manager barriers (resizes of its private, never mapped window) and
    /// server time stamps (property changes there) from the request to the end of the quiet
    /// gap.
    int barriers = 0;
    int timeStamps = 0;
};

class SwitchObserver {
public:
    /// Watches the root's children and their children on display, on a thread of its own.
    explicit SwitchObserver(const std::string& display);
    ~SwitchObserver();
    SwitchObserver(const SwitchObserver&) = delete;
    SwitchObserver& operator=(const SwitchObserver&) = delete;

    bool ready() const { return ready_; }

    /// Counts the events of these client windows inside their frames too; otherwise only the
    /// root's children count (a window manager's decorations never do).
    void watchClients(const std::vector<xcb_window_t>& clients);

    /// Waits (running `pump` between looks) for the first event after `start` and then until
    /// none came for `quiet`, runs `quieted`, then goes on watching until `start + tail` for
    /// late events.
    SwitchTiming settle(Clock::time_point start, std::chrono::milliseconds quiet,
                        std::chrono::milliseconds tail, const std::function<void()>& pump,
                        const std::function<void()>& quieted = {});

private:
    void watch();
    void follow(xcb_window_t window);
    /// Takes a root child made now: followed, and told apart when it is Vesk's barrier window.
    void created(const xcb_create_notify_event_t& event);
    std::vector<Clock::time_point> since(Clock::time_point start);
    static int countSince(const std::vector<Clock::time_point>& times, Clock::time_point start);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::set<xcb_window_t> clients_;
    /// Root children mapped now; only the observer's thread uses it.
    std::set<xcb_window_t> mapped_;
    /// Vesk's private barrier windows (1 × 1 at -1, -1, never mapped).
    std::set<xcb_window_t> barrierWindows_;
    xcb_atom_t timeStampAtom_ = XCB_NONE;
    std::vector<Clock::time_point> events_;
    std::vector<Clock::time_point> barriers_;
    std::vector<Clock::time_point> timeStamps_;
    std::thread thread_;
};

} // namespace vesk::bench
