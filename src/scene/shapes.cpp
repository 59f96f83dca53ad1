// Printing of the scene shapes, one compact line each, so a failing comparison reads as a diff.
#include "scene/shapes.h"

#include <ostream>

namespace vesk {
namespace {

// Turns shapes into short text by composing stream operators: a Shape goes to the operator of the
// alternative it holds, which prints its parts through theirs. Optional parts go through this
// helper, which writes a space, the label and the value, or nothing at all when there is no value,
// so callers add no separator of their own.
template <typename T>
void printOptional(std::ostream& out, const char* label, const std::optional<T>& value) {
    if (value) {
        out << " " << label << " " << *value;
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, CornerCurve curve) {
    return out << (curve == CornerCurve::continuous ? "continuous" : "circular");
}

std::ostream& operator<<(std::ostream& out, FontWeight weight) {
    switch (weight) {
    case FontWeight::regular:
        return out << "regular";
    case FontWeight::medium:
        return out << "medium";
    case FontWeight::semibold:
        return out << "semibold";
    case FontWeight::bold:
        return out << "bold";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return out << "?";
}

std::ostream& operator<<(std::ostream& out, const Border& border) {
    return out << border.width << " " << border.color;
}

std::ostream& operator<<(std::ostream& out, const Shadow& s) {
    return out << "{" << s.color << " opacity " << s.opacity << " radius " << s.radius << " offset "
               << s.offset << "}";
}

std::ostream& operator<<(std::ostream& out, const RoundedRect& r) {
    out << "rect " << r.frame << " radius " << r.cornerRadius << " " << r.curve << " fill "
        << r.fill;
    // Width 0 draws no border, so its colour is left out too.
    if (r.border.width != 0) {
        out << " border " << r.border;
    }
    printOptional(out, "shadow", r.shadow);
    return out;
}

std::ostream& operator<<(std::ostream& out, const ImageShape& i) {
    return out << "image " << i.frame << " #" << i.image.id;
}

std::ostream& operator<<(std::ostream& out, const SymbolShape& s) {
    out << "symbol \"" << s.name << "\" " << s.frame << " tint " << s.tint;
    printOptional(out, "size", s.pointSize);
    return out << " " << s.weight << " \"" << s.accessibilityDescription << "\"";
}

std::ostream& operator<<(std::ostream& out, const PathElement& element) {
    if (const auto* move = std::get_if<MoveTo>(&element)) {
        return out << "M" << move->to;
    }
    if (const auto* line = std::get_if<LineTo>(&element)) {
        return out << "L" << line->to;
    }
    // Only ArcTo is left after the two tests; a further alternative in PathElement needs its own
    // branch, or std::get throws here.
    const auto& arc = std::get<ArcTo>(element);
    return out << "A" << arc.center << " r" << arc.radius << " " << arc.startAngle << "°→"
               << arc.endAngle << "°";
}

std::ostream& operator<<(std::ostream& out, const PathShape& p) {
    out << "path";
    for (const PathElement& element : p.elements) {
        out << " " << element;
    }
    out << " width " << p.lineWidth << " " << p.color;
    printOptional(out, "shadow", p.shadow);
    return out;
}

std::ostream& operator<<(std::ostream& out, const TextShape& t) {
    return out << "text \"" << t.text << "\" " << t.frame << " " << t.fontSize << " " << t.weight
               << " " << t.color;
}

std::ostream& operator<<(std::ostream& out, const Shape& shape) {
    // Overload resolution picks the operator of the held type. A new alternative needs its own
    // operator<<: without one it would convert back to Shape and this operator would call itself
    // without end.
    std::visit([&out](const auto& s) { out << s; }, shape);
    return out;
}

} // namespace vesk
