// Frames: converting between X root coordinates, client geometry and the platform's outer
// frames in global top-left-origin points.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/window_facts.h"

#include <optional>

namespace vesk::x11 {

/// The platform's global coordinates have their origin at the primary monitor's top-left
/// corner; X's root coordinates have theirs at the root's corner.
constexpr Rect rootToGlobal(const Rect& r, const Rect& primary) {
    return r.offsetBy(-primary.x, -primary.y);
}
constexpr Point globalToRoot(Point p, const Rect& primary) {
    return {p.x + primary.x, p.y + primary.y};
}

/// A global top-left-origin rectangle in the bottom-left convention of screens (y upwards from
/// the primary monitor's bottom edge); the same formula converts back.
constexpr Rect flipped(const Rect& r, const Rect& primary) {
    return {r.x, primary.height - r.maxY(), r.width, r.height};
}

/// What lies around the client area: the window's own border and, when a window manager
/// frames it, the frame's extents.
struct Decoration {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const Decoration&, const Decoration&) = default;
};

/// Extents count only while a window manager runs: a stale _NET_FRAME_EXTENTS left by a window
/// manager that is gone (or set by the client itself) describes no frame.
Decoration decorationOf(const WindowFacts& facts, bool managed);

/// The outer frame in root coordinates (frame included); absent without client geometry.
std::optional<Rect> outerFrame(const WindowFacts& facts, bool managed);

/// A client rectangle grown by its decoration.
Rect expanded(const Rect& client, const Decoration& decoration);

/// The decoration that a frame rectangle puts around a client rectangle; absent when the
/// frame does not hold the client or is absurdly larger.
std::optional<Decoration> decorationBetween(const Rect& client, const Rect& frame);

/// Whether a frame (root coordinates) shares at most one pixel with the root: a park that left
/// the window out of sight.
bool isParkFrame(const Rect& frame, const Rect& root);

/// The client size that gives an outer frame of size outer (at least 1 × 1).
Size clientSizeFor(Size outer, const Decoration& decoration);

} // namespace vesk::x11
