// The plain shapes a scene is made of: rounded rectangles, images, symbols, stroked paths, text.
//
// Every frame is in the drawing surface's own top-left-origin coordinates (y grows downward), in
// points; every colour is sRGB.
#pragma once

#include "model/geometry.h"
#include "scene/color.h"
#include "scene/image.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vesk {

/// How a rounded corner bends: a circular arc, or the smoother continuous curve.
enum class CornerCurve : std::uint8_t { circular, continuous };

enum class FontWeight : std::uint8_t { regular, medium, semibold, bold };

enum class TextAlignment : std::uint8_t { left, center, right };

enum class LineCap : std::uint8_t { butt, round, square };

enum class LineJoin : std::uint8_t { miter, round, bevel };

/// A stroke along the inside of a shape's outline; width 0 draws none.
struct Border {
    double width = 0;
    Color color = Color::black();
    friend bool operator==(const Border&, const Border&) = default;
};

/// The blurred shadow a shape casts. The drawn shadow's opacity is color.alpha × opacity, as a
/// layer's shadow colour and shadow opacity combine.
struct Shadow {
    Color color = Color::black();
    double opacity = 0;
    double radius = 3;
    /// Displacement in the scene's coordinates: positive dy falls downward.
    Vector offset{};
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

/// The toolkit's default shadow colour (black at one third), which a view's own shadow starts
/// from before its layer's opacity and radius are set.
inline constexpr Color defaultShadowColor{0, 0, 0, 1.0 / 3.0};

/// A rectangle with rounded corners, a fill and a border.
struct RoundedRect {
    Rect frame{};
    double cornerRadius = 0;
    CornerCurve curve = CornerCurve::circular;
    Color fill = Color::clear();
    Border border{};
    std::optional<Shadow> shadow{};
    friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

/// A backend image drawn scaled proportionally up or down to fit the frame, centred in it.
struct ImageShape {
    Rect frame{};
    Image image{};
    friend bool operator==(const ImageShape&, const ImageShape&) = default;
};

/// A system symbol image by name, tinted. Without a point size it is scaled proportionally up or
/// down to fit the frame; with one it is drawn at that size and weight, centred in the frame.
struct SymbolShape {
    Rect frame{};
    std::string name{};
    std::string accessibilityDescription{};
    Color tint = Color::black();
    std::optional<double> pointSize{};
    FontWeight weight = FontWeight::regular;
    friend bool operator==(const SymbolShape&, const SymbolShape&) = default;
};

/// Starts a new subpath at `to`.
struct MoveTo {
    Point to{};
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
};

/// A straight line from the current point to `to`.
struct LineTo {
    Point to{};
    friend bool operator==(const LineTo&, const LineTo&) = default;
};

/// A line from the current point to the arc's start, then the arc. Angles in degrees, measured
/// in the scene's coordinates (0° along +x, 90° along +y, which points down); the arc runs from
/// startAngle to endAngle through the angles between them, so the sweep is endAngle −
/// startAngle and its sign gives the direction.
struct ArcTo {
    Point center{};
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
    friend bool operator==(const ArcTo&, const ArcTo&) = default;
};

using PathElement = std::variant<MoveTo, LineTo, ArcTo>;

/// An open path stroked with one colour.
struct PathShape {
    std::vector<PathElement> elements{};
    double lineWidth = 1;
    Color color = Color::black();
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    std::optional<Shadow> shadow{};
    friend bool operator==(const PathShape&, const PathShape&) = default;
};

/// One line of text in the system font, clipped to its frame and centred vertically in it.
struct TextShape {
    Rect frame{};
    std::string text{};
    double fontSize = 13;
    FontWeight weight = FontWeight::regular;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::left;
    friend bool operator==(const TextShape&, const TextShape&) = default;
};

using Shape = std::variant<RoundedRect, ImageShape, SymbolShape, PathShape, TextShape>;

std::ostream& operator<<(std::ostream& out, CornerCurve curve);
std::ostream& operator<<(std::ostream& out, FontWeight weight);
std::ostream& operator<<(std::ostream& out, const Border& border);
std::ostream& operator<<(std::ostream& out, const Shadow& shadow);
std::ostream& operator<<(std::ostream& out, const RoundedRect& shape);
std::ostream& operator<<(std::ostream& out, const ImageShape& shape);
std::ostream& operator<<(std::ostream& out, const SymbolShape& shape);
std::ostream& operator<<(std::ostream& out, const PathElement& element);
std::ostream& operator<<(std::ostream& out, const PathShape& shape);
std::ostream& operator<<(std::ostream& out, const TextShape& shape);
std::ostream& operator<<(std::ostream& out, const Shape& shape);

} // namespace vesk
