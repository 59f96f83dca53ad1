// Scene interpolation: matching scenes move linearly, anything else switches at once.
#include "scene/interpolate.h"
#include "unit/overlays/overlay_support.h"

#include <limits>

namespace vesk::test {
namespace {

// Each test hands two scenes and a fraction to interpolate() and compares the whole resulting
// scene, so a field that fails to move shows up as a difference. `from` and `to` are the shared
// end shapes: their frame, corner radius, fill, border width and border colour all differ, while
// the corner curve and the absent shadow agree. The mismatch tests reuse them inside scenes whose
// shapes or path elements do not pair up, where the result has to equal the target.
const RoundedRect from{{0, 0, 10, 10},      2,           CornerCurve::continuous, Color::white(0),
                       {1, Color::black()}, std::nullopt};
const RoundedRect to{{10, 20, 30, 40},    6,           CornerCurve::continuous, Color::white(1),
                     {3, Color::white()}, std::nullopt};

TEST(SceneInterpolation, MatchingShapesMoveLinearly) {
    const Scene a{{from, ImageShape{{0, 0, 4, 4}, Image{1}},
                   PathShape{.elements = {MoveTo{{0, 0}}, ArcTo{{10, 10}, 5, 0, 90}},
                             .lineWidth = 2,
                             .color = Color::black()}}};
    const Scene b{{to, ImageShape{{4, 4, 8, 8}, Image{2}},
                   PathShape{.elements = {MoveTo{{10, 10}}, ArcTo{{20, 20}, 15, 90, 270}},
                             .lineWidth = 4,
                             .color = Color::white()}}};
    // Worked by hand at fraction 0.5: the frame's width is (10 + 30) / 2 = 20, the corner radius
    // (2 + 6) / 2 = 4, the arc's end angle (90 + 270) / 2 = 180. An image has no halfway value, so
    // its frame is midway but it already shows Image{2}.
    const Scene half{{RoundedRect{{5, 10, 20, 25},
                                  4,
                                  CornerCurve::continuous,
                                  Color::white(0.5),
                                  {2, Color{0.5, 0.5, 0.5, 1}},
                                  std::nullopt},
                      ImageShape{{2, 2, 6, 6}, Image{2}},
                      PathShape{.elements = {MoveTo{{5, 5}}, ArcTo{{15, 15}, 10, 45, 180}},
                                .lineWidth = 3,
                                .color = Color{0.5, 0.5, 0.5, 1}}}};
    EXPECT_EQ(rounded(interpolate(a, b, 0.5)), rounded(half));
    EXPECT_EQ(interpolate(a, b, 1), b);
    // A fraction past the end must not extrapolate, and NaN must land on the target instead of
    // spreading into the coordinates.
    EXPECT_EQ(interpolate(a, b, 7), b);
    EXPECT_EQ(interpolate(a, b, std::numeric_limits<double>::quiet_NaN()), b);
    // Before the start the shapes stand where they were; what cannot move is already the new.
    EXPECT_EQ(interpolate(a, b, -1).all<RoundedRect>().front().frame, from.frame);
    EXPECT_EQ(interpolate(a, b, -1).all<ImageShape>().front().image, Image{2});
}

struct MismatchCase {
    const char* name;
    Scene from;
};

class SceneMismatch : public testing::TestWithParam<MismatchCase> {};

TEST_P(SceneMismatch, SwitchesAtOnce) {
    const Scene target{{to, ImageShape{{4, 4, 8, 8}, Image{2}}}};
    // Half way is the telling fraction: at 1 even a wrongly blended scene would equal the target.
    EXPECT_EQ(interpolate(GetParam().from, target, 0.5), target);
}

// The tests are named by index because gtest does not allow the spaces in these case names.
INSTANTIATE_TEST_SUITE_P(Cases, SceneMismatch,
                         testing::Values(MismatchCase{"fewer shapes", Scene{{from}}},
                                         MismatchCase{
                                             "other kinds in order",
                                             Scene{{ImageShape{{0, 0, 4, 4}, Image{1}}, from}}},
                                         MismatchCase{"empty", Scene{}}),
                         [](const auto& info) { return std::to_string(info.index); });

// Each scene holds one path, so the shapes pair up and the mismatch lies inside: `a` and `b`
// differ in the kind of their second element, `a` and `c` in the number of elements.
TEST(SceneInterpolation, PathsWithOtherElementsSwitchAtOnce) {
    const Scene a{{PathShape{.elements = {MoveTo{{0, 0}}, LineTo{{1, 1}}}}}};
    const Scene b{{PathShape{.elements = {MoveTo{{0, 0}}, ArcTo{{1, 1}, 1, 0, 90}}}}};
    const Scene c{{PathShape{.elements = {MoveTo{{0, 0}}}}}};
    EXPECT_EQ(interpolate(a, b, 0.5), b);
    EXPECT_EQ(interpolate(a, c, 0.5), c);
}

} // namespace
} // namespace vesk::test
