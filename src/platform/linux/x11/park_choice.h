// ParkChoice: how parks hide windows under the window manager that runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace vesk::x11 {

/// How a park hides a window.
enum class HideBy : std::uint8_t {
    /// Moved to the screen's corner, at most a pixel of it left on the root.
    corner,
    /// Iconified where it stands (ICCCM WM_CHANGE_STATE), with no move first.
    iconify,
};

/// What parks do under the window manager that runs, learnt from the parks themselves and
/// never from its name: the corner, until a confirmed park there left more than a pixel of the
/// window on the root (openbox keeps a tenth of every window on screen, icewm the whole window,
/// xfwm4 and marco its title bar, whatever the request); from then on a park iconifies at
/// once, in the transaction's first batch, with no move to a corner the window manager would
/// refuse and no second wait for it. Where the window manager was seen to animate an iconify
/// (marco draws a box shrinking towards the corner for a quarter of a second, an
/// override-redirect window of its own mapped right after the iconify), the window leaves its
/// desktop for the moment of its iconify: window managers animate only what they show. Any
/// thread.
class ParkChoice {
public:
    HideBy hideBy() const { return hideBy_.load(std::memory_order_relaxed); }
    /// Whether an iconify takes the window to another desktop and back around it.
    bool awayForIconify() const { return away_.load(std::memory_order_relaxed); }

    /// A confirmed park at the corner was kept on screen.
    void cornerRefused() { hideBy_.store(HideBy::iconify, std::memory_order_relaxed); }
    /// The window manager drew an animation for an iconify where the window stood.
    void iconifyAnimated() {
        if (!awayRefused_.load(std::memory_order_relaxed)) {
            away_.store(true, std::memory_order_relaxed);
        }
    }
    /// A window sent to another desktop was not hidden there: iconifies stay where the window
    /// stands.
    void awayRefused() {
        awayRefused_.store(true, std::memory_order_relaxed);
        away_.store(false, std::memory_order_relaxed);
    }

    /// The choice holds for the window manager it was learnt under (its check window, none
    /// without one): another one is measured again.
    void under(std::uint32_t windowManager) {
        if (windowManager_.exchange(windowManager, std::memory_order_relaxed) != windowManager) {
            rechoose();
        }
    }

    /// Another window manager (or none) took over the screen: the next park measures again.
    void rechoose() {
        hideBy_.store(HideBy::corner, std::memory_order_relaxed);
        away_.store(false, std::memory_order_relaxed);
        awayRefused_.store(false, std::memory_order_relaxed);
    }

private:
    std::atomic<HideBy> hideBy_{HideBy::corner};
    std::atomic<bool> away_{false};
    std::atomic<bool> awayRefused_{false};
    std::atomic<std::uint32_t> windowManager_{0};
};

} // namespace vesk::x11
