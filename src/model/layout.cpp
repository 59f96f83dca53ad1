// Slot counts, raw values, alternates, frame geometry and drop targets of the seven layouts.
#include "model/layout.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vesk {

namespace {

// Indexed by the enum value through indexOf(), so the strings must stand in the declaration order
// of Layout::Case. They are also the stored form, so a changed string makes fromRawValue() return
// none for data written with the old one.
constexpr std::array<std::string_view, 7> rawValues{
    "full", "sideBySide", "stacked", "twoOverOne", "oneAndTwo", "columns", "grid",
};

// Indexed like rawValues. An entry must equal the number of rectangles frames() returns for that
// case, and alternate() uses equal entries to decide which layouts can replace one another.
constexpr std::array<int, 7> slotCounts{1, 2, 2, 3, 3, 3, 4};

constexpr std::size_t indexOf(Layout layout) {
    return static_cast<std::size_t>(static_cast<Layout::Case>(layout));
}

// The middle band of x, 0.2 to 0.8 inclusive, chooses between stacked and full; the outer fifths
// choose between sideBySide and the grid corners. For example (0.5, 0.1) gives stacked slot 0, and
// (0.1, 0.9) gives grid slot 2.
DropTarget single(Point at) {
    const double x = at.x;
    const double y = at.y;
    if (x >= 0.2 && x <= 0.8) {
        if (y < 0.2) {
            return {Layout::stacked, 0};
        }
        if (y > 0.8) {
            return {Layout::stacked, 1};
        }
        return {Layout::full, 0};
    }
    const int column = x < 0.2 ? 0 : 1;
    if (y < 0.2) {
        return {Layout::grid, column};
    }
    if (y > 0.8) {
        // Grid slots run row by row, so the bottom row starts at 2.
        return {Layout::grid, 2 + column};
    }
    return {Layout::sideBySide, column};
}

DropTarget pair(Point at) {
    // The axis on which the pointer is farther from the centre wins, which cuts the card along its
    // diagonals. (0.9, 0.7) compares 0.4 with 0.2 and gives sideBySide slot 1; a tie also goes to
    // sideBySide.
    if (std::abs(at.x - 0.5) >= std::abs(at.y - 0.5)) {
        return {Layout::sideBySide, at.x >= 0.5 ? 1 : 0};
    }
    return {Layout::stacked, at.y >= 0.5 ? 1 : 0};
}

DropTarget triple(Point at, Layout current) {
    const double x = at.x;
    const double y = at.y;
    // Tested before the columns rule, so the bottom third is the way out of columns for a card
    // already shown in that layout.
    if (y > 2.0 / 3.0) {
        return {Layout::twoOverOne, 2};
    }
    if (y < 0.25 || current == Layout::columns) {
        // A pointer left of the area gives a negative third; the slot never leaves 0...2.
        const double third = std::floor(3 * x);
        // Clamped while still a double, so the cast sees just small values: x = 0.5 gives 1, and x
        // = 1 gives 3, which becomes 2.
        const int column = third >= 2 ? 2 : (third > 0 ? static_cast<int>(third) : 0);
        return {Layout::columns, column};
    }
    if (x < 1.0 / 3.0) {
        return {Layout::oneAndTwo, 0};
    }
    if (y >= 0.5) {
        return x < 0.5 ? DropTarget{Layout::twoOverOne, 2} : DropTarget{Layout::oneAndTwo, 2};
    }
    if (x < 0.5) {
        return {Layout::twoOverOne, 0};
    }
    // Both layouts have slot 1 at the top right, so a card already in oneAndTwo keeps its shape
    // here.
    return current == Layout::oneAndTwo ? DropTarget{Layout::oneAndTwo, 1}
                                        : DropTarget{Layout::twoOverOne, 1};
}

DropTarget quad(Point at) {
    return {Layout::grid, (at.y >= 0.5 ? 2 : 0) + (at.x >= 0.5 ? 1 : 0)};
}

} // namespace

std::optional<Layout> Layout::fromRawValue(std::string_view raw) {
    for (const Layout layout : allCases()) {
        if (rawValues[indexOf(layout)] == raw) {
            return layout;
        }
    }
    return std::nullopt;
}

std::string_view Layout::rawValue() const {
    return rawValues[indexOf(*this)];
}

int Layout::slotCount() const {
    return slotCounts[indexOf(*this)];
}

Layout Layout::defaultLayout(int windowCount) {
    if (windowCount <= 1) {
        return full;
    }
    switch (windowCount) {
    case 2:
        return sideBySide;
    case 3:
        return twoOverOne;
    default:
        return grid;
    }
}

// Walks forward from the next case, wrapping at the end, to the first layout with as many slots.
// The three-slot layouts thus cycle twoOverOne, oneAndTwo, columns and back; full and grid find no
// partner and return themselves.
Layout Layout::alternate() const {
    const auto cases = allCases();
    const std::size_t here = indexOf(*this);
    for (std::size_t step = 1; step < cases.size(); ++step) {
        const Layout next = cases[(here + step) % cases.size()];
        if (next.slotCount() == slotCount()) {
            return next;
        }
    }
    return *this;
}

std::vector<Rect> Layout::frames(const Rect& in, double gap, std::optional<double> margin,
                                 std::optional<double> marginY, Point split) const {
    const double mx = margin.value_or(gap);
    const double my = marginY.value_or(mx);
    const Rect r = in.insetBy(mx, my);
    const double X = r.x;
    const double Y = r.y;
    const double W = r.width;
    const double H = r.height;
    const double g = gap;

    // The split divides what remains after the gap. With W = 1010, g = 10 and split.x = 0.5, both
    // widths are 500 and the right part starts at X + 510.
    const double lw = split.x * (W - g);
    const double rw = W - g - lw;
    const double rx = X + lw + g;
    const double th = split.y * (H - g);
    const double bh = H - g - th;
    const double by = Y + th + g;

    switch (value_) {
    case full:
        return {r};
    case sideBySide:
        return {{X, Y, lw, H}, {rx, Y, rw, H}};
    case stacked:
        return {{X, Y, W, th}, {X, by, W, bh}};
    case twoOverOne:
        return {{X, Y, lw, th}, {rx, Y, rw, th}, {X, by, W, bh}};
    case oneAndTwo:
        return {{X, Y, lw, H}, {rx, Y, rw, th}, {rx, by, rw, bh}};
    case columns: {
        const double w3 = W - 2 * g;
        // c1 and c2 are the two dividers, measured without the gaps; split.x places the first and
        // split.y the second. With W = 920, g = 10 and a neutral split, w3 is 900 and the dividers
        // are 300 and 600. The max keeps the middle column from getting a negative width when the
        // first divider passes the second.
        const double c1 = (2 * split.x / 3) * w3;
        const double c2 = std::max(c1, ((2 * split.y + 1) / 3) * w3);
        return {{X, Y, c1, H}, {X + c1 + g, Y, c2 - c1, H}, {X + c2 + 2 * g, Y, w3 - c2, H}};
    }
    case grid:
        return {{X, Y, lw, th}, {rx, Y, rw, th}, {X, by, lw, bh}, {rx, by, rw, bh}};
    }
    return {r};
}

std::optional<DropTarget> Layout::dropTarget(int count, Point at, Layout current) {
    switch (count) {
    case 1:
        return single(at);
    case 2:
        return pair(at);
    case 3:
        return triple(at, current);
    case 4:
        return quad(at);
    default:
        return std::nullopt;
    }
}

std::ostream& operator<<(std::ostream& out, Layout layout) {
    return out << layout.rawValue();
}

std::ostream& operator<<(std::ostream& out, Layout::Case layout) {
    return out << Layout(layout).rawValue();
}

std::ostream& operator<<(std::ostream& out, const DropTarget& target) {
    return out << "(" << target.layout << ", " << target.slot << ")";
}

} // namespace vesk
