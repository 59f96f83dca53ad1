// The seven card layouts and their frame geometry.
#pragma once

#include "model/geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace vesk {

struct DropTarget;

/// How a card arranges its windows. A value type over a closed set of cases whose raw values
/// ("full", "sideBySide", ...) are the stored form in the groups file.
class Layout {
public:
    /// In declaration order; the order matters for `alternate`.
    enum Case : std::uint8_t { full, sideBySide, stacked, twoOverOne, oneAndTwo, columns, grid };

    constexpr Layout(Case value)
        : value_(value) {} // NOLINT: implicit on purpose
    constexpr operator Case() const { return value_; }

    /// Every layout, in declaration order.
    static constexpr std::array<Layout, 7> allCases() {
        return {full, sideBySide, stacked, twoOverOne, oneAndTwo, columns, grid};
    }

    /// The layout whose raw value is `raw`; none for any other string.
    static std::optional<Layout> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    /// Number of window slots: 1, 2, 2, 3, 3, 3, 4.
    int slotCount() const;

    /// The layout for n windows: full for 0 or 1, sideBySide, twoOverOne, grid for 4 or more.
    static Layout defaultLayout(int windowCount);

    /// The layout the layout-cycling command switches to.
    Layout alternate() const;

    /// One frame per slot, in slot order, always `slotCount()` long. `margin` absent means
    /// `gap`; `marginY` absent means the resolved horizontal margin. No rounding, no clamping.
    std::vector<Rect> frames(const Rect& in, double gap, std::optional<double> margin,
                             std::optional<double> marginY, Point split) const;

    /// Where a window dropped at the normalised position `at` (0...1, top-left origin) lands on
    /// a card of `count` windows (the dragged one included) currently shown in `current`.
    static std::optional<DropTarget> dropTarget(int count, Point at, Layout current);

private:
    Case value_;
};

struct DropTarget {
    Layout layout;
    int slot = 0;
    friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

/// The neutral split point.
inline constexpr Point neutralSplit{0.5, 0.5};

std::ostream& operator<<(std::ostream& out, Layout layout);
/// Prints a bare case such as `Layout::full` by its raw value too (not as a number).
std::ostream& operator<<(std::ostream& out, Layout::Case layout);
std::ostream& operator<<(std::ostream& out, const DropTarget& target);

} // namespace vesk

template <>
struct std::hash<vesk::Layout> {
    std::size_t operator()(vesk::Layout layout) const noexcept {
        return std::hash<int>{}(static_cast<int>(static_cast<vesk::Layout::Case>(layout)));
    }
};
