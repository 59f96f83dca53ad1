// Outer frames from client geometry, border width and frame extents.
#include "platform/linux/x11/frames.h"

#include <algorithm>

namespace vesk::x11 {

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
    Decoration d = decorationOf(f, managed);
    const Rect& c = *f.client;
    return Rect(c.x - d.left, c.y - d.top, c.width + d.left + d.right, c.height + d.top + d.bottom);
}

Size clientSizeFor(Size outer, const Decoration& d) {
    return {std::max(1.0, outer.width - d.left - d.right),
            std::max(1.0, outer.height - d.top - d.bottom)};
}

} // namespace vesk::x11
