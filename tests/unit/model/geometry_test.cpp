// Rectangle operations the overlays and the controller rely on.
#include "model/geometry.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(Rect, EdgesAndCentre) {
    const Rect r{10, 20, 100, 50};
    EXPECT_EQ(r.maxX(), 110);
    EXPECT_EQ(r.maxY(), 70);
    EXPECT_EQ(r.center(), (Point{60, 45}));
}

// Left and top edges belong to the rectangle, right and bottom edges do not, so a point on the
// border between two adjacent rectangles lies in just one of them.
TEST(Rect, ContainmentIsHalfOpen) {
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({9.999, 9.999}));
    EXPECT_FALSE(r.contains({10, 5}));
    EXPECT_FALSE(r.contains({5, 10}));
    EXPECT_FALSE(Rect{}.contains({0, 0}));
}

TEST(Rect, IntersectionNeedsPositiveArea) {
    const Rect a{0, 0, 10, 10};
    EXPECT_TRUE(a.intersects({5, 5, 10, 10}));
    EXPECT_EQ(a.intersection({5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    EXPECT_FALSE(a.intersects({10, 0, 10, 10})) << "touching edges share no area";
    EXPECT_FALSE(a.intersects({3, 3, 0, 4})) << "a zero-width rectangle has no area";
    EXPECT_TRUE(a.intersection({20, 20, 1, 1}).isEmpty());
}

// The union spans to 20 + 10 = 30 and 5 + 10 = 15. An empty operand adds nothing, not even its
// origin; otherwise the second result would start at (0, 0).
TEST(Rect, UnionIgnoresEmptyOperands) {
    EXPECT_EQ((Rect{0, 0, 10, 10}).unionWith({20, 5, 10, 10}), (Rect{0, 0, 30, 15}));
    EXPECT_EQ((Rect{}).unionWith({20, 5, 10, 10}), (Rect{20, 5, 10, 10}));
}

// The inset comes off both sides: 100 - 2 * 10 = 80.
TEST(Rect, InsetAndOffset) {
    EXPECT_EQ((Rect{0, 0, 100, 50}).insetBy(10, 5), (Rect{10, 5, 80, 40}));
    EXPECT_EQ((Rect{0, 0, 100, 50}).offsetBy(-3, 4), (Rect{-3, 4, 100, 50}));
}

} // namespace
} // namespace vesk
