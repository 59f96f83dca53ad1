// The overlays' real scenes drawn by the painter, written as PNG files to look at (under the
// build folder's tests/linux/ui-png), with checks of what must be where.
#include "linux/qt_loop.h"
#include "linux/ui_support.h"
#include "overlays/drop_grid.h"
#include "overlays/grab_layer.h"
#include "overlays/strip.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/qt/qt_ui.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QColor desk(88, 104, 122);

class OverlayPngTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApplication();
        desktop.icons[1] = test::testIcon(QColor(230, 80, 60), 'T');
        desktop.icons[2] = test::testIcon(QColor(60, 140, 230), 'B');
        desktop.icons[3] = test::testIcon(QColor(70, 170, 90), 'M');
        desktop.icons[4] = test::testIcon(QColor(150, 90, 200), 'E');
    }

    /// The panel's scene on the backdrop, written as NAME.png.
    QImage shoot(Panel& panel, const std::string& name, bool windows = true) {
        const Rect f = panel.frame();
        const Scene scene = dynamic_cast<qt::QtPanel&>(panel).presentedScene();
        QImage image = test::onBackdrop(
            test::render(scene, static_cast<int>(f.width), static_cast<int>(f.height), ui.images()),
            desk, windows);
        EXPECT_FALSE(test::writePng(image, name).empty());
        return image;
    }

    qt::QtDispatch dispatch;
    test::FakeUiDesktop desktop;
    test::FakeScreens screens;
    qt::QtUi ui{dispatch, desktop};
};

TEST_F(OverlayPngTest, TheStripWithThreeCardsAndTheNewCardRow) {
    Strip strip(ui);
    strip.show({{Layout::full, neutralSplit, {Image{1}}},
                {Layout::sideBySide, neutralSplit, {Image{2}, Image{3}}},
                {Layout::grid, neutralSplit, {Image{1}, Image{2}, Image{3}, Image{4}}}},
               1, NewCardRow::shown, screens.screen);
    strip.markTarget(Strip::Target::card(2));
    QImage image = shoot(strip.panel(), "strip_three_cards", false);
    ASSERT_EQ(image.width(), 150);
    // The single icon of row 0 in the middle of its row; the light appearance draws in black.
    const Rect icon = strip.iconFrames()[0];
    EXPECT_TRUE(test::near(
        image.pixelColor(static_cast<int>(icon.midX()), static_cast<int>(icon.minY() + 8)),
        QColor(230, 80, 60), 20));
    // The drop mark on row 2: the accent border.
    const int markTop = 10 + 2 * 75 + 2;
    EXPECT_TRUE(test::near(image.pixelColor(75, markTop + 1), QColor(31, 59, 122), 25));
    // The plus of the new-card row, dark on the backdrop.
    const int plusY = 10 + 3 * 75 + 75 / 2;
    EXPECT_LT(image.pixelColor(75, plusY).lightness(), desk.lightness() - 40);
}

TEST_F(OverlayPngTest, TheDropGridOverTwoSlotsWithTheGhost) {
    DropGrid grid(ui, screens);
    const Rect area{0, 25, 1440, 875};
    screens.pointer = {1000, 450}; // global (1000, 450): in the right slot
    grid.show({{16, 41, 700, 843}, {724, 41, 700, 843}}, area, Image{2});
    EXPECT_EQ(grid.hovered(), 1);
    QImage image = shoot(grid.panel(), "drop_grid");
    // The hovered box is tinted with the accent; the other one stays light.
    const QColor lit = image.pixelColor(1200, 700);
    EXPECT_GT(lit.blue(), lit.red() + 40);
    EXPECT_TRUE(test::near(image.pixelColor(300, 150), QColor(236, 238, 242), 25));
    // The ghost, centred on the pointer.
    EXPECT_TRUE(test::near(image.pixelColor(1000 - 18, 425 - 12), QColor(60, 140, 230), 30));
}

TEST_F(OverlayPngTest, TheGrabLayerOnASideBySideCard) {
    GrabLayer grab(ui, screens);
    const Rect area{0, 25, 1440, 875};
    grab.show({{16, 41, 700, 843}, {724, 41, 700, 843}}, area);
    // Hover the left slot's move button; then a spacing drag of the gap shows its value.
    const Rect slot{16, 16, 700, 843};
    grab.panel().onMouse(MouseEventType::mouseMoved, slot.center());
    const QImage hovered = shoot(grab.panel(), "grab_layer");
    // Over a white window, without shadows (no compositor), the slot's edge and the left
    // margin's bar still show: white alone would vanish.
    const QImage onWhite =
        test::onBackdrop(test::render(dynamic_cast<qt::QtPanel&>(grab.panel()).presentedScene(),
                                      1440, 875, ui.images(), false),
                         Qt::white, false);
    EXPECT_FALSE(test::writePng(onWhite, "grab_layer_on_white").empty());
    const auto darkest = [&onWhite](int from, int to, int y) {
        int lightness = 255;
        for (int x = from; x < to; ++x) {
            lightness = std::min(lightness, onWhite.pixelColor(x, y).lightness());
        }
        return lightness;
    };
    EXPECT_LT(darkest(16, 24, 300), 200); // the slot's edge
    // The right half of the left margin's bar, clear of the slot's edge.
    const auto left = std::find_if(grab.zones().begin(), grab.zones().end(), [](const auto& z) {
        const auto* margin = std::get_if<SpacingZone::Margin>(&z.kind);
        return margin && margin->inward.dx > 0;
    });
    ASSERT_NE(left, grab.zones().end());
    const int barX = static_cast<int>(left->rect.midX());
    EXPECT_LT(darkest(barX + 1, barX + 3, static_cast<int>(left->rect.midY())), 200);
    grab.panel().onMouse(MouseEventType::mouseMoved, {720, 400});
    screens.pointer = {730, 900 - 25 - 400};
    grab.panel().onMouse(MouseEventType::leftMouseDown, {720, 400});
    grab.showValue("12");
    const QImage adjusting = shoot(grab.panel(), "grab_layer_adjusting");

    // The move button is a filled accent circle with the white move symbol over it.
    const Point centre = slot.center();
    const QColor ring =
        hovered.pixelColor(static_cast<int>(centre.x + 20), static_cast<int>(centre.y));
    EXPECT_TRUE(test::near(ring, QColor(31, 59, 122), 30));
    EXPECT_TRUE(
        test::near(hovered.pixelColor(static_cast<int>(centre.x + 8), static_cast<int>(centre.y)),
                   Qt::white, 30));
    // The lit gap bar, doubled to 8 × 88 in the accent colour.
    EXPECT_TRUE(test::near(adjusting.pixelColor(720, 400 + 30), QColor(31, 59, 122), 30));
    // The value label: accent background with white text, 14 points right of and below the
    // pointer.
    EXPECT_TRUE(
        test::near(adjusting.pixelColor(730 + 14 + 2, 400 + 14 + 2), QColor(31, 59, 122), 30));
}

} // namespace
} // namespace vesk
