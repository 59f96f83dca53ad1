// Outer frames from client geometry, border width and frame extents.
#include "platform/linux/x11/frames.h"

#include <algorithm>

namespace vesk::x11 {

// Relates client rectangles to outer frames through one width per side. decorationOf builds those
// widths, expanded adds them, decorationBetween recovers them by subtraction and clientSizeFor
// takes them off a size. With a border of 1 and extents of 4 left, 4 right, 24 top and 4 bottom, a
// client at 100,100 of 800 × 600 gets a frame at 95,75 of 810 × 630.
Decoration decorationOf(const WindowFacts& f, bool managed) {
    double b = f.borderWidth;
    Decoration d{b, b, b, b};
    if (managed && f.extents) {
        d.left += f.extents->left;
        d.right += f.extents->right;
        d.top += f.extents->top;
        d.bottom += f.extents->bottom;
    }
    return d;
}

std::optional<Rect> outerFrame(const WindowFacts& f, bool managed) {
    if (!f.client) {
        return std::nullopt;
    }
    return expanded(*f.client, decorationOf(f, managed));
}

Rect expanded(const Rect& c, const Decoration& d) {
    return Rect(c.x - d.left, c.y - d.top, c.width + d.left + d.right, c.height + d.top + d.bottom);
}

std::optional<Decoration> decorationBetween(const Rect& client, const Rect& frame) {
    Decoration d{client.x - frame.x, frame.maxX() - client.maxX(), client.y - frame.y,
                 frame.maxY() - client.maxY()};
    for (double side : {d.left, d.right, d.top, d.bottom}) {
        // A negative side means the client sticks out of the frame there; one such side rejects
        // the whole pair.
        if (side < 0 || side > maxFrameExtent) {
            return std::nullopt;
        }
    }
    return d;
}

bool isParkFrame(const Rect& frame, const Rect& root) {
    if (!frame.intersects(root)) {
        return true;
    }
    Rect shared = frame.intersection(root);
    // The limit is on area: a 1 × 1 overlap counts as parked, a 2 × 1 strip does not.
    return shared.width * shared.height <= 1;
}

Size clientSizeFor(Size outer, const Decoration& d) {
    return {std::max(1.0, outer.width - d.left - d.right),
            std::max(1.0, outer.height - d.top - d.bottom)};
}

} // namespace vesk::x11
