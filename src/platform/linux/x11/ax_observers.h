// Accessibility observers over X events: which notifications each observer registered, and
// their delivery when the ClientTracker reports a change.
#pragma once

#include "platform/accessibility.h"
#include "platform/linux/x11/client_tracker.h"
#include "platform/linux/x11/window_numbers.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace vesk::x11 {

class ObserverHub;

/// One application's observer. Main thread.
class X11AxObserver final : public AxObserver {
public:
    X11AxObserver(ObserverHub& hub, ProcessId pid, AxCallback callback);
    ~X11AxObserver() override;

    ProcessId pid() const override { return pid_; }
    AxStatus addNotification(const Element& element, std::string_view name) override;

    /// Whether element was registered for name.
    bool wants(const Element& element, std::string_view name) const;
    /// Forgets the window registrations of a destroyed window.
    void dropWindow(WindowNumber window);
    void deliver(const Element& element, std::string_view name) const;

private:
    ObserverHub& hub_;
    ProcessId pid_;
    AxCallback callback_;
    std::uint64_t id_;
    std::set<std::pair<std::string, std::string>> applicationNames_;
    std::set<std::pair<WindowNumber, std::string>> windowNames_;
};

/// Keeps the live observers and turns tracker changes into their notifications:
/// a new client is "AXWindowCreated" and a change of the active window
/// "AXFocusedWindowChanged" for its application; a window that goes is
/// "AXUIElementDestroyed" and a size change "AXResized" for observers registered on it.
/// A window withdrawn without being destroyed (unmapped with no window manager) is reported
/// as destroyed too, but its registrations stay, since the same window may come back.
class ObserverHub {
public:
    /// exists answers whether a window can still be observed (a round trip); elements name
    /// windows by their numbers.
    ObserverHub(ClientTracker& tracker, WindowNumbers& numbers,
                std::function<bool(xcb_window_t)> exists);

    std::uint64_t add(X11AxObserver* observer);
    void remove(std::uint64_t id);
    bool windowExists(WindowNumber window) const;

private:
    void notify(ProcessId pid, const Element& element, std::string_view name, bool byWindow);
    Element windowElement(xcb_window_t window, ProcessId pid);

    WindowNumbers& numbers_;
    std::function<bool(xcb_window_t)> exists_;
    std::map<std::uint64_t, X11AxObserver*> observers_;
    std::uint64_t next_ = 1;
    Subscription appeared_, gone_, resized_, active_;
};

} // namespace vesk::x11
