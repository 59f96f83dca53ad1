// Linear interpolation of matching scenes.
#include "scene/interpolate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vesk {
namespace {

// Blends two scenes shape by shape into an in-between one. Control enters at interpolate, which
// limits the progress, checks that both scenes have the same structure, and then picks a blend for
// each pair of shapes by its type. Those blends rest on the arithmetic helpers here, which work
// number by number. The structure check must come first, since the blends read the matching shape
// or path element of the other scene without testing it.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

Point mix(Point a, Point b, double t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t)};
}

Rect mix(const Rect& a, const Rect& b, double t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.width, b.width, t),
            mix(a.height, b.height, t)};
}

Color mix(const Color& a, const Color& b, double t) {
    return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t),
            mix(a.alpha, b.alpha, t)};
}

bool sameShapeKinds(const Scene& a, const Scene& b) {
    if (a.shapes.size() != b.shapes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.shapes.size(); ++i) {
        // The index tells which shape type a variant holds. Only the structure is compared, so
        // shapes that differ in text or image still count as matching.
        if (a.shapes[i].index() != b.shapes[i].index()) {
            return false;
        }
        const auto* pa = std::get_if<PathShape>(&a.shapes[i]);
        const auto* pb = std::get_if<PathShape>(&b.shapes[i]);
        // Paths also need the same number and kinds of elements, since they are blended pairwise
        // by position.
        if (pa && pb) {
            if (pa->elements.size() != pb->elements.size()) {
                return false;
            }
            for (std::size_t j = 0; j < pa->elements.size(); ++j) {
                if (pa->elements[j].index() != pb->elements[j].index()) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The target is taken by value and only the listed fields are overwritten, so whatever is not
// mixed has the target's value from the first step on. The other shape overloads work the same
// way.
RoundedRect mixed(const RoundedRect& a, RoundedRect b, double t) {
    b.frame = mix(a.frame, b.frame, t);
    b.cornerRadius = mix(a.cornerRadius, b.cornerRadius, t);
    b.fill = mix(a.fill, b.fill, t);
    b.border.width = mix(a.border.width, b.border.width, t);
    b.border.color = mix(a.border.color, b.border.color, t);
    return b;
}

ImageShape mixed(const ImageShape& a, ImageShape b, double t) {
    b.frame = mix(a.frame, b.frame, t);
    return b;
}

SymbolShape mixed(const SymbolShape& a, SymbolShape b, double t) {
    b.frame = mix(a.frame, b.frame, t);
    b.tint = mix(a.tint, b.tint, t);
    return b;
}

PathElement mixed(const PathElement& a, PathElement b, double t) {
    if (auto* move = std::get_if<MoveTo>(&b)) {
        move->to = mix(std::get<MoveTo>(a).to, move->to, t);
    } else if (auto* line = std::get_if<LineTo>(&b)) {
        line->to = mix(std::get<LineTo>(a).to, line->to, t);
    } else {
        // The last remaining kind; std::get would throw if either side held something else.
        auto& arc = std::get<ArcTo>(b);
        const auto& from = std::get<ArcTo>(a);
        arc.center = mix(from.center, arc.center, t);
        arc.radius = mix(from.radius, arc.radius, t);
        // Angles are mixed as plain numbers, with no shorter way round: 350 to 10 at 0.5 gives
        // 180.
        arc.startAngle = mix(from.startAngle, arc.startAngle, t);
        arc.endAngle = mix(from.endAngle, arc.endAngle, t);
    }
    return b;
}

PathShape mixed(const PathShape& a, PathShape b, double t) {
    for (std::size_t j = 0; j < b.elements.size(); ++j) {
        b.elements[j] = mixed(a.elements[j], b.elements[j], t);
    }
    b.lineWidth = mix(a.lineWidth, b.lineWidth, t);
    b.color = mix(a.color, b.color, t);
    return b;
}

TextShape mixed(const TextShape& a, TextShape b, double t) {
    b.frame = mix(a.frame, b.frame, t);
    b.color = mix(a.color, b.color, t);
    return b;
}

} // namespace

Scene interpolate(const Scene& from, const Scene& to, double progress) {
    // A progress that is not a number (an animation of no duration timed as 0 / 0) has ended.
    const double t = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    // Returning the target itself gives its exact values at the end, free of rounding from the
    // mix. Scenes of different structure jump to the target at once, even at progress 0.
    if (t >= 1 || !sameShapeKinds(from, to)) {
        return to;
    }
    Scene result;
    result.shapes.reserve(to.shapes.size());
    for (std::size_t i = 0; i < to.shapes.size(); ++i) {
        result.shapes.push_back(std::visit(
            [&](const auto& target) -> Shape {
                using T = std::decay_t<decltype(target)>;
                // T is the target's shape type, and sameShapeKinds has ensured that the source
                // holds the same one at this index.
                return mixed(std::get<T>(from.shapes[i]), target, t);
            },
            to.shapes[i]));
    }
    return result;
}

} // namespace vesk
