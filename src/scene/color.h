// Color: an sRGB colour with alpha, the one colour value of every scene.
#pragma once

#include <iosfwd>

namespace vesk {

/// An sRGB colour, components 0 to 1, alpha 1 opaque.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
    /// Fully transparent: draws nothing.
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    /// The same colour with another alpha (the toolkit's "colour at alpha a").
    constexpr Color withAlpha(double a) const { return {red, green, blue, a}; }

    friend bool operator==(const Color&, const Color&) = default;
};

std::ostream& operator<<(std::ostream& out, const Color& color);

} // namespace vesk
