// The scene painter rendered to images: each shape kind where it belongs, in its colour, with
// the y axis pointing down; and the opaque view for screens without a compositor.
#include "linux/qt_loop.h"
#include "linux/ui_support.h"
#include "platform/linux/qt/opaque_screen.h"
#include "platform/linux/qt/scene_painter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using qt::ImageTable;

// Renders small scenes onto images and checks single pixels whose colour follows from the shapes'
// geometry. The fixture's draw passes a scene and the image table to the test renderer; at samples
// a point and covered counts inked pixels, which proves that an area stayed empty. The
// OpaqueScreen tests need no scene: they fill tiny images by hand and call the functions that
// blend a panel over its backdrop, decide whether it shows anything and carry the backdrop along
// when it moves.
const Color red{1, 0, 0, 1};
const Color blue{0, 0, 1, 1};
const QColor clear(0, 0, 0, 0);

// Holds the image table the scenes draw from, backed by the fake desktop's icons.
class ScenePainterTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }

    QImage draw(const Scene& scene, int width = 100, int height = 100, bool shadows = true) {
        return test::render(scene, width, height, images, shadows);
    }
    // Coordinates are cut to whole pixels, so 11.5 reads pixel 11, the one whose centre lies
    // there.
    static QColor at(const QImage& image, double x, double y) {
        return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
    }
    /// Pixels in the rectangle whose alpha is at least `alpha`.
    static int covered(const QImage& image, const QRect& r, int alpha = 128) {
        int n = 0;
        // QRect's bottom and right are the last row and column inside it, so the loops include
        // them: QRect(20, 0, 80, 100) covers x from 20 to 99. The rectangle must lie within the
        // image.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                n += image.pixelColor(x, y).alpha() >= alpha ? 1 : 0;
            }
        }
        return n;
    }

    test::FakeUiDesktop desktop;
    // The callback reads desktop when it is called, so a test can add icons after the fixture is
    // built. desktop is declared first because it has to outlive the table.
    ImageTable images{[this](Image image) { return desktop.icon(image); }};
};

TEST_F(ScenePainterTest, ARoundedRectIsFilledBorderedInsideAndRoundedAtTheTop) {
    Scene scene;
    // The frame spans x 10 to 90 and y 10 to 50, so a 4-point border inside it takes x 10 to 14 on
    // the left and y 46 to 50 at the bottom. The corner's centre is (22, 22); the point (10.5,
    // 10.5) is about 16 away, beyond the radius of 12.
    scene.add(RoundedRect{{10, 10, 80, 40}, 12, CornerCurve::continuous, red, {4, blue}, {}});
    QImage image = draw(scene);
    EXPECT_TRUE(test::near(at(image, 50, 30), Qt::red)) << "the fill";
    EXPECT_TRUE(test::near(at(image, 11.5, 30), Qt::blue)) << "the border, inside the frame";
    EXPECT_TRUE(test::near(at(image, 50, 48.5), Qt::blue)) << "the bottom border";
    EXPECT_TRUE(test::near(at(image, 16, 30), Qt::red)) << "the border is 4 points wide";
    EXPECT_TRUE(test::near(at(image, 9, 30), clear)) << "nothing outside the frame";
    EXPECT_TRUE(test::near(at(image, 10.5, 10.5), clear)) << "a rounded corner";
    // With the y axis flipped, the frame would lie at y 50 to 90 and this point would be red.
    EXPECT_TRUE(test::near(at(image, 50, 70), clear)) << "y grows downward";
    EXPECT_TRUE(test::near(at(image, 50, 5), clear));
}

TEST_F(ScenePainterTest, TranslucentFillsKeepTheirAlphaAndClearDrawsNothing) {
    Scene scene;
    scene.add(RoundedRect{{0, 0, 50, 50}, 0, {}, Color::white(0.5), {}, {}});
    // The border has a colour but no width, so drawing a hairline for width 0 would show up here.
    scene.add(RoundedRect{{50, 0, 50, 50}, 0, {}, Color::clear(), {0, blue}, {}});
    QImage image = draw(scene);
    QColor half = at(image, 25, 25);
    // Half of 255 is 127.5, so 127 and 128 are both fair results.
    EXPECT_NEAR(half.alpha(), 128, 2);
    EXPECT_TRUE(test::near(half, QColor(255, 255, 255, 128), 3));
    EXPECT_TRUE(test::near(at(image, 75, 25), clear)) << "no fill, and a border of width 0";
}

TEST_F(ScenePainterTest, TextIsDrawnInItsColourAlignedAndClippedToItsFrame) {
    struct Case {
        TextAlignment alignment;
        bool leftHalf;
    };
    // The mean x of the ink for left, center and right, in the order of the loop.
    double centres[3] = {};
    int i = 0;
    for (TextAlignment alignment :
         {TextAlignment::left, TextAlignment::center, TextAlignment::right}) {
        Scene scene;
        scene.add(TextShape{{10, 20, 180, 30}, "Vesk", 16, FontWeight::bold, red, alignment});
        QImage image = draw(scene, 200, 100);
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                QColor c = image.pixelColor(x, y);
                // Fainter pixels are the glyphs' smoothed edges. Leaving them out keeps the colour
                // checks to solid ink.
                if (c.alpha() > 128) {
                    EXPECT_TRUE(x >= 10 && x < 190 && y >= 20 && y < 50)
                        << "ink outside the frame at " << x << "," << y;
                    EXPECT_GT(c.red(), 200);
                    EXPECT_LT(c.blue(), 60);
                    sum += x;
                    ++n;
                }
            }
        }
        // This has to come before the division below: without ink, n would be 0.
        ASSERT_GT(n, 40) << "the text is there";
        centres[i++] = sum / n;
    }
    // The frame runs from x 10 to 190 with its middle at 100. The short word hugs the left edge,
    // sits around the middle or hugs the right edge, and the bounds at 60 and 140 mirror each
    // other.
    EXPECT_LT(centres[0], 60);
    EXPECT_NEAR(centres[1], 100, 6);
    EXPECT_GT(centres[2], 140);

    Scene clipped;
    clipped.add(
        TextShape{{0, 0, 20, 30}, "WWWWWWWW", 20, FontWeight::regular, red, TextAlignment::left});
    // Eight wide letters at 20 points need far more than the 20 points given. The threshold of 1
    // catches even a faint pixel spilling over.
    EXPECT_EQ(covered(draw(clipped), QRect(20, 0, 80, 100), 1), 0) << "clipped to the frame";
}

TEST_F(ScenePainterTest, ImagesFitTheirFrameProportionallyAndSymbolHandlesDrawInBlack) {
    // Twice as wide as high: fitted into 40 by 40 it doubles to 40 by 20 and is centred at y 10 to
    // 30. That puts (2, 11) just inside the image, and y 5 and y 35 in the empty bands.
    QImage wide(20, 10, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    desktop.icons[1] = wide;
    Scene scene;
    scene.add(ImageShape{{0, 0, 40, 40}, Image{1}});
    // Symbol handles come from the table itself, while Image{1} is found through the desktop's
    // icons. Image{99} is in neither.
    const Image plus = images.symbol("plus", "Add");
    scene.add(ImageShape{{50, 0, 40, 40}, plus});
    scene.add(ImageShape{{0, 50, 40, 40}, Image{99}});
    QImage image = draw(scene);
    EXPECT_TRUE(test::near(at(image, 20, 20), Qt::red));
    EXPECT_TRUE(test::near(at(image, 2, 11), Qt::red)) << "scaled up to the frame's width";
    EXPECT_TRUE(test::near(at(image, 20, 5), clear)) << "centred: nothing above the image";
    EXPECT_TRUE(test::near(at(image, 20, 35), clear)) << "nor below it";
    EXPECT_TRUE(test::near(at(image, 70, 20), Qt::black)) << "the plus, in black";
    EXPECT_TRUE(test::near(at(image, 55, 5), clear));
    EXPECT_EQ(covered(image, QRect(0, 50, 40, 40), 1), 0) << "an unknown handle draws nothing";
}

TEST_F(ScenePainterTest, SymbolsAreTintedFittedOrSizedAndUnknownNamesDrawNothing) {
    Scene scene;
    // Without a point size the symbol is fitted to its frame, so the plus's upright bar reaches up
    // to y 8.
    scene.add(SymbolShape{{0, 0, 50, 50}, "plus", "", Color{0, 0.5, 0, 1}, {}, {}});
    scene.add(SymbolShape{{50, 0, 50, 50}, "no.such.symbol", "", red, {}, {}});
    // With a point size the frame only centres the symbol: 20 points around x = 50 span 40 to 60,
    // which leaves 38 and 62 clear. Fitted to the 100-point frame it would cover both.
    scene.add(SymbolShape{{0, 50, 100, 50}, "minus", "", blue, 20.0, FontWeight::bold});
    QImage image = draw(scene);
    EXPECT_TRUE(test::near(at(image, 25, 25), QColor(0, 128, 0)));
    EXPECT_TRUE(test::near(at(image, 25, 8), QColor(0, 128, 0))) << "the vertical bar";
    EXPECT_TRUE(test::near(at(image, 5, 5), clear));
    EXPECT_EQ(covered(image, QRect(50, 0, 50, 50), 1), 0);
    EXPECT_TRUE(test::near(at(image, 50, 75), Qt::blue)) << "a 20-point minus, centred";
    EXPECT_TRUE(test::near(at(image, 38, 75), clear)) << "20 points wide, not fitted";
    EXPECT_TRUE(test::near(at(image, 62, 75), clear));
}

TEST_F(ScenePainterTest, PathsTakeTheirCapsJoinsAndArcsDownward) {
    struct Case {
        LineCap cap;
        bool reachesPastEnd;
    };
    for (Case c :
         {Case{LineCap::butt, false}, Case{LineCap::round, true}, Case{LineCap::square, true}}) {
        Scene scene;
        // The stroke is 8 wide, so it covers y 16 to 24. Round and square caps add half the width,
        // 4 points, before the start at x = 20, and so reach the sample at x = 17; a butt cap
        // stops at 20.
        scene.add(PathShape{{MoveTo{{20, 20}}, LineTo{{80, 20}}}, 8, red, c.cap, LineJoin::miter});
        QImage image = draw(scene);
        EXPECT_TRUE(test::near(at(image, 50, 20), Qt::red));
        EXPECT_TRUE(test::near(at(image, 50, 28), clear));
        EXPECT_EQ(at(image, 17, 20).alpha() > 128, c.reachesPastEnd)
            << "cap " << static_cast<int>(c.cap);
    }
    // 0° along +x, 90° along +y: a quarter from 0 to 90 bends down, through (50 + r·cos 45°,
    // 50 + r·sin 45°), and draws a line to its start first.
    Scene arc;
    // The arc starts at (70, 50), 20 to the right of its centre, so the joining line from (90, 50)
    // passes through (80, 50). The arc ends at (50, 70), with its middle near (64, 64). An arc
    // bending the other way would pass (64, 36) instead.
    arc.add(PathShape{
        {MoveTo{{90, 50}}, ArcTo{{50, 50}, 20, 0, 90}}, 3, blue, LineCap::butt, LineJoin::round});
    QImage image = draw(arc);
    // The tolerance is wider here and in the next check because a thin curved stroke only partly
    // covers the pixels at its edge.
    EXPECT_TRUE(test::near(at(image, 50, 70), Qt::blue, 40)) << "the arc's end, below the centre";
    EXPECT_TRUE(test::near(at(image, 64, 64), Qt::blue, 60));
    EXPECT_TRUE(test::near(at(image, 64, 36), clear)) << "not above the centre";
    EXPECT_TRUE(test::near(at(image, 80, 50), Qt::blue)) << "the line to the arc's start";
}

TEST_F(ScenePainterTest, AShadowFallsBlurredUnderItsShapeByItsOffset) {
    Scene scene;
    // The shape covers y 20 to 50 and its shadow, 12 lower, y 32 to 62 before blurring. So y = 56
    // is shadow alone, y = 70 lies in or past the fading edge, and y = 14 is too high for the blur
    // of 4 to reach.
    scene.add(RoundedRect{
        {30, 20, 40, 30}, 0, {}, Color::white(), {}, Shadow{Color::black(), 0.8, 4, {0, 12}}});
    QImage image = draw(scene);
    EXPECT_TRUE(test::near(at(image, 50, 35), Qt::white)) << "the shape stays on top";
    QColor below = at(image, 50, 56);
    EXPECT_GT(below.alpha(), 60) << "the shadow 12 points down";
    EXPECT_LT(below.red(), 40);
    EXPECT_EQ(at(image, 50, 14).alpha(), 0) << "no shadow above";
    EXPECT_LT(at(image, 50, 70).alpha(), below.alpha()) << "blurred: fading out";
    // The area starts below the shape's last row, so any ink in it could only be shadow.
    EXPECT_EQ(covered(draw(scene, 100, 100, false), QRect(0, 51, 100, 49), 1), 0)
        << "shadows can be left out";
}

TEST_F(ScenePainterTest, ShapesWithoutFiniteNumbersAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Scene scene;
    // The bad value sits in a different place each time: a frame's origin, a path's point, a
    // frame's width and a symbol's point size.
    scene.add(RoundedRect{{nan, 0, 10, 10}, 0, {}, red, {}, {}});
    scene.add(PathShape{{MoveTo{{0, 0}}, LineTo{{inf, 5}}}, 2, red, {}, {}});
    scene.add(TextShape{{0, 0, inf, 10}, "x", 10, {}, red, {}});
    scene.add(SymbolShape{{0, 0, 10, 10}, "plus", "", red, nan, {}});
    // Added last, so it appears only if the bad shapes are passed over one by one without ending
    // the drawing.
    scene.add(RoundedRect{{60, 60, 10, 10}, 0, {}, blue, {}, {}});
    QImage image = draw(scene);
    EXPECT_EQ(covered(image, QRect(0, 0, 50, 50), 1), 0);
    EXPECT_TRUE(test::near(at(image, 65, 65), Qt::blue)) << "the rest is drawn";
}

TEST(OpaqueScreen, BlendsThePanelAtItsAlphaOverTheBackdropOrTheBackground) {
    test::ensureApplication();
    QImage panel(4, 1, QImage::Format_ARGB32_Premultiplied);
    panel.setPixelColor(0, 0, QColor(0, 0, 0, 26));       // the strip's fill: black at 0.1
    panel.setPixelColor(1, 0, QColor(255, 255, 255, 26)); // white at 0.1
    panel.setPixelColor(2, 0, QColor(31, 59, 122, 255));  // the accent
    panel.setPixelColor(3, 0, QColor(0, 0, 0, 0));
    QImage backdrop(4, 1, QImage::Format_RGB32);
    backdrop.fill(QColor(200, 100, 50));
    // Each expected colour is the panel's pixel mixed with what lies below, its own alpha
    // multiplied by the panel's. Black at 26 of 255 over 200 leaves 200 · (1 - 26/255) = 180, and
    // white adds 26 to that, 206. At panel alpha 0.5 the accent's red is (31 + 200) / 2 = 115.5,
    // so 116.
    const struct {
        const char* name;
        double alpha;
        QImage backdrop;
        QColor expected[4];
    } cases[] = {
        {"over the backdrop",
         1,
         backdrop,
         {QColor(180, 90, 45), QColor(206, 116, 71), QColor(31, 59, 122), QColor(200, 100, 50)}},
        {"at the panel's alpha",
         0.5,
         backdrop,
         {QColor(190, 95, 48), QColor(203, 108, 61), QColor(116, 80, 86), QColor(200, 100, 50)}},
        {"over the background without a backdrop",
         1,
         QImage(),
         {QColor(216, 216, 216), QColor(242, 242, 242), QColor(31, 59, 122),
          QColor(240, 240, 240)}},
    };
    for (const auto& c : cases) {
        // A null backdrop selects the background colour, 240 grey, which the first two cases must
        // not let through.
        const QImage view = qt::opaqueView(panel, c.alpha, c.backdrop, QColor(240, 240, 240));
        for (int x = 0; x < 4; ++x) {
            // The result has to be opaque even where the panel's own pixel is fully clear.
            EXPECT_EQ(view.pixelColor(x, 0).alpha(), 255) << c.name << " " << x;
            EXPECT_TRUE(test::near(view.pixelColor(x, 0), c.expected[x], 2))
                << c.name << " " << x << ": " << qPrintable(view.pixelColor(x, 0).name());
        }
    }
    // A faint fill never turns into a dark block.
    EXPECT_GT(qt::opaqueView(panel, 1, {}, QColor(240, 240, 240)).pixelColor(0, 0).lightness(),
              200);
}

TEST(OpaqueScreen, APanelShowsSomethingUnlessEveryPixelIsClearAtItsAlpha) {
    test::ensureApplication();
    QImage panel(2, 1, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it must be filled before it can count as empty.
    panel.fill(Qt::transparent);
    EXPECT_FALSE(qt::showsAnything(panel, 1));
    panel.setPixelColor(1, 0, QColor(0, 0, 0, 26));
    EXPECT_TRUE(qt::showsAnything(panel, 1));
    // What counts is the product of both alphas: 26 · 0.05 = 1.3 still makes a whole step out of
    // 255, while 26 · 0.01 = 0.26 below rounds to none.
    EXPECT_TRUE(qt::showsAnything(panel, 0.05));
    EXPECT_FALSE(qt::showsAnything(panel, 0.01)) << "changes no pixel";
    EXPECT_FALSE(qt::showsAnything(panel, 0));
}

TEST(OpaqueScreen, AMovedPanelKeepsWhatItCoveredAndReadsTheRestAfresh) {
    test::ensureApplication();
    QImage fresh(4, 1, QImage::Format_RGB32);
    fresh.fill(Qt::red); // the screen at the new place, the panel itself among it
    QImage old(4, 1, QImage::Format_RGB32);
    old.fill(Qt::blue); // what was under the panel
    // The offset is where the old backdrop's corner lies in the new place's coordinates. At -2 its
    // pixels 2 and 3 land on 0 and 1 and win over the fresh ones, which may show the panel itself;
    // 2 and 3 come from the fresh image.
    const QImage moved = qt::movedBackdrop(fresh, old, QPoint(-2, 0));
    EXPECT_EQ(moved.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(moved.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(moved.pixelColor(2, 0), QColor(Qt::red));
    // Without a fresh image the result is null, even though the old backdrop would cover the whole
    // area.
    EXPECT_TRUE(qt::movedBackdrop({}, old, {}).isNull());
}

} // namespace
} // namespace vesk
