// Panel: one overlay window that draws a scene and reports mouse events.
#pragma once

#include "model/geometry.h"
#include "scene/scene.h"

#include <cstdint>
#include <functional>

namespace vesk {

/// The mouse events a panel forwards, with the platform's event type numbers.
enum class MouseEventType : std::uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    mouseMoved = 5,
    leftMouseDragged = 6,
};

/// A floating overlay window: borderless, non-activating (it never takes key focus or activates
/// the application), transparent, without a window shadow, on every space and beside full-screen
/// windows, outside the window cycle. Its whole area is one canvas with a flipped, top-left
/// origin that draws the panel's scene. Made by `UI::makePanel` with a zero frame, window level
/// 0, alpha 1, ordered out, taking mouse clicks but not mouse moves, with an empty scene.
/// Main thread only.
class Panel {
public:
    virtual ~Panel() = default;

    /// Receives the panel's mouse events — left button down, up and dragged, and mouse moved when
    /// enabled — with the point in the canvas's top-left-origin coordinates. The first click is
    /// taken even though the application is not active. Nothing arrives while the panel ignores
    /// mouse events or is ordered out. Set once by the panel's owner.
    std::function<void(MouseEventType type, Point point)> onMouse;

    /// The frame in screen coordinates (bottom-left origin).
    virtual Rect frame() const = 0;
    /// Moves and sizes the panel without forcing a redraw.
    virtual void setFrame(const Rect& frame) = 0;
    /// Moves the panel, keeping its size.
    void setFrameOrigin(Point origin) { setFrame({origin, frame().size()}); }

    /// The window level: 3 floating (drop grid, grab layer), 4 the strip, 5 the ghost.
    virtual void setLevel(int level) = 0;

    /// Sets the alpha at once, ending a running alpha animation (its completion still runs).
    virtual void setAlpha(double alpha) = 0;
    /// Animates the alpha from its current value to `alpha` over `duration` seconds, then calls
    /// `completion` (may be empty) on the main queue. A later alpha change takes over from
    /// wherever the animation is; the completion of the earlier one still runs at its time.
    /// Completions still pending when the panel is destroyed never run.
    virtual void animateAlpha(double alpha, double duration, std::function<void()> completion) = 0;

    /// Brings the panel to the front of its level without activating the application.
    virtual void orderFrontRegardless() = 0;
    /// Removes the panel from the screen.
    virtual void orderOut() = 0;
    /// True while the panel is ordered in (whatever its alpha).
    virtual bool isVisible() const = 0;

    /// Lets mouse events pass through to the windows below (true) or take them (false).
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    /// Also reports mouse moves without a button anywhere over the panel (a tracking area that
    /// is always active), not only while it is the key window.
    virtual void setAcceptsMouseMovedEvents(bool accepts) = 0;

    /// Replaces what the panel shows.
    virtual void setScene(Scene scene) = 0;
    /// Replaces what the panel shows, moving matching shapes there over `duration` seconds (see
    /// `interpolate`); a later scene change takes over at once.
    virtual void animateScene(Scene scene, double duration) = 0;

    /// A screen point (bottom-left origin) in canvas coordinates (top-left origin of the panel).
    Point canvasPoint(Point screenPoint) const {
        const Rect f = frame();
        return {screenPoint.x - f.x, f.maxY() - screenPoint.y};
    }
};

} // namespace vesk
