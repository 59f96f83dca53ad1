// PressDrag: a press on an overlay item that becomes a drag once the pointer has moved far
// enough; the strip's rows and the grab layer's windows share it.
#pragma once

#include "model/geometry.h"

#include <cmath>
#include <functional>
#include <optional>

namespace vesk {

/// The item under the last mouse-down (a strip row, a grab-layer slot) and whether its press has
/// become a drag: that takes a move of more than 4 points from the press. Main thread only.
class PressDrag {
public:
    /// How far the pointer must move from the press, in points, before a drag begins.
    static constexpr double threshold = 4;

    /// A mouse-down at `at`, on `item` or on nothing that can be dragged.
    void press(std::optional<int> item, Point at) {
        item_ = item;
        pressPoint_ = at;
        dragging_ = false;
    }

    /// A mouse-dragged event at `at`. The first move beyond the threshold begins the drag and
    /// hands the pressed item to `begin`, which may end the press (`reset`) and so stop the drag
    /// at once. True when a drag is under way after this event: the owner then reports the move.
    bool drag(Point at, const std::function<void(int)>& begin) {
        if (!item_) {
            return false;
        }
        if (!dragging_) {
            if (std::hypot(at.x - pressPoint_.x, at.y - pressPoint_.y) <= threshold) {
                return false;
            }
            dragging_ = true;
            if (begin) {
                begin(*item_);
            }
        }
        return dragging_;
    }

    /// Forgets the press (after a mouse-up, or when the overlay hides).
    void reset() {
        item_.reset();
        dragging_ = false;
    }

    std::optional<int> item() const { return item_; }
    bool dragging() const { return dragging_; }

private:
    std::optional<int> item_;
    Point pressPoint_;
    bool dragging_ = false;
};

} // namespace vesk
