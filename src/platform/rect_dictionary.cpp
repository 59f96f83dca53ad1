// Rectangle dictionaries of the window list.
#include "platform/rect_dictionary.h"

#include "platform/ax_names.h"

#include <cmath>

namespace vesk {

// Uses the same key constants as rectFromDictionary, so a finite rectangle can be read back.
Value rectDictionary(const Rect& rect) {
    return Value::Dictionary{
        {std::string(windowlist::x), rect.x},
        {std::string(windowlist::y), rect.y},
        {std::string(windowlist::width), rect.width},
        {std::string(windowlist::height), rect.height},
    };
}

std::optional<Rect> rectFromDictionary(const Value& value) {
    if (!value.isDictionary()) {
        return std::nullopt;
    }
    auto x = value.member(windowlist::x).asDouble();
    auto y = value.member(windowlist::y).asDouble();
    auto width = value.member(windowlist::width).asDouble();
    auto height = value.member(windowlist::height).asDouble();
    // Tests whether each number is present, not its value, so a coordinate or size of 0 passes.
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    // A NaN would make later comparisons with the rectangle false. Only finiteness is tested here;
    // negative numbers go on to Rect.
    if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*width) ||
        !std::isfinite(*height)) {
        return std::nullopt;
    }
    return Rect(*x, *y, *width, *height);
}

} // namespace vesk
