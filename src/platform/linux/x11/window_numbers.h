// WindowNumbers: the platform's window numbers for X client windows, never reused while the
// program runs.
#pragma once

#include "model/ids.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include <xcb/xcb.h>

namespace vesk::x11 {

/// X hands a destroyed window's id to the next window soon (a new client gets the freed client
/// slot and with it the same ids), but the system takes a window number for one window for the
/// whole run. A window keeps its number from the first time it is named until it is destroyed
/// (retired); its id then gets a new number when it is named again. The first number of an id
/// is the id itself, later ones lie above every possible id (X ids have the top three bits
/// clear). Thread-safe: the writer thread maps numbers back to windows.
class WindowNumbers {
public:
    /// answered tells how far the server's replies have been read (Connection::answeredUpTo):
    /// a window named now is the one that existed when those replies were made.
    explicit WindowNumbers(std::function<unsigned int()> answered);

    /// The number of window, given now when it has none.
    WindowNumber number(xcb_window_t window);
    /// The window that number stands for; absent once that window was retired. A number that
    /// was never given and could be a window's id stands for that window (and is given).
    std::optional<xcb_window_t> window(WindowNumber number);
    /// The window was destroyed: its number stands for nothing any more.
    void retire(xcb_window_t window);
    /// The server said the window does not exist: calls on its number fail from now on, but the
    /// number stays the window's until its destruction is reported (which names it).
    void markGone(xcb_window_t window);
    /// Whether the server said the window does not exist (markGone).
    bool gone(xcb_window_t window) const;
    /// A window was created under this id once the server had handled this program's requests
    /// up to sequence (the event's): a number given on an answer from before then is a
    /// destroyed window's, and is retired. One given on a later answer already is the new
    /// window's and stays.
    void created(xcb_window_t window, unsigned int sequence);

private:
    static constexpr WindowNumber firstReissued = 0x80000000u;

    struct Named {
        WindowNumber number = 0;
        unsigned int answered = 0;
        bool gone = false;
    };

    std::function<unsigned int()> answered_;
    /// The main thread names windows; the writer thread maps numbers back to them.
    mutable std::mutex lock_;
    std::unordered_map<xcb_window_t, Named> numbers_;
    std::unordered_map<WindowNumber, xcb_window_t> windows_;
    /// Ids that have served as their own number once.
    std::set<xcb_window_t> used_;
    WindowNumber next_ = firstReissued;
};

} // namespace vesk::x11
