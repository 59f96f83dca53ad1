// The status icon: its drawing steps at 18 × 18 points, the badge, the descriptions, and what
// the drawing covers once rasterized.
#include "overlays/status_icon.h"

#include <sstream>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Turns each drawing step into a line of text, so that the first two tests can compare a whole
// drawing, order included, and a failure prints readable steps. The later tests rasterize the same
// image and look at the resulting alpha values instead, which shows the combined effect of fills
// and clears.
std::vector<std::string> described(const TemplateImage& image) {
    std::vector<std::string> lines;
    for (const TemplateStep& step : image.steps) {
        std::ostringstream out;
        out << step;
        lines.push_back(out.str());
    }
    return lines;
}

TEST(StatusIcon, DrawsChevronsAndCardsInOrder) {
    const TemplateImage icon = StatusIcon::image(false);
    EXPECT_EQ(icon.size, (Size{18, 18}));
    EXPECT_EQ(icon.accessibilityDescription, "Vesk");
    // Order matters because a clear erases what was drawn before it. The clear at (1.3, 5.1, 15.4,
    // 8) is the front card's frame grown by 0.9 on each side: it cuts a gap into the back cards
    // and must come before the front card's fill, while the three dots must come after it.
    EXPECT_EQ(described(icon),
              (std::vector<std::string>{
                  "stroke width 1.4 alpha 1 through (6.6, 2.8) (9, 0.8) (11.4, 2.8)",
                  "stroke width 1.4 alpha 1 through (6.6, 15.2) (9, 17.2) (11.4, 15.2)",
                  "fill rounded (4.6, 3.7, 8.8, 4) radius 1.4 alpha 0.5",
                  "fill rounded (4.6, 10.5, 8.8, 4) radius 1.4 alpha 0.5",
                  "clear rounded (1.3, 5.1, 15.4, 8) radius 2.6 alpha 1",
                  "fill rounded (2.2, 6, 13.6, 6.2) radius 1.9 alpha 1",
                  "clear oval (3.7, 7.5, 1.2, 1.2) radius 0 alpha 1",
                  "clear oval (5.5, 7.5, 1.2, 1.2) radius 0 alpha 1",
                  "clear oval (7.3, 7.5, 1.2, 1.2) radius 0 alpha 1",
              }));
}

TEST(StatusIcon, TheBadgeAddsOnlyItsDotAndItsDescription) {
    const TemplateImage plain = StatusIcon::image(false);
    const TemplateImage badged = StatusIcon::image(true);
    EXPECT_EQ(badged.accessibilityDescription, "Vesk: yeni sürüm");
    const std::vector<std::string> steps = described(badged);
    // Has to stop the test on failure: the iterator and index arithmetic below relies on at least
    // two steps.
    ASSERT_EQ(steps.size(), plain.steps.size() + 2);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.end() - 2), described(plain));
    // Reaches one point beyond the dot on each side, which leaves an empty ring around it.
    EXPECT_EQ(steps[steps.size() - 2], "clear oval (12.2, 0, 6, 6) radius 0 alpha 1");
    EXPECT_EQ(steps.back(), "fill oval (13.2, 1, 4, 4) radius 0 alpha 1");
}

// At two pixels per point: pixel (x, y) covers the points (x / 2 ... (x + 1) / 2).
TEST(StatusIcon, RasterizedTheBadgeChangesOnlyTheTopRightCorner) {
    const AlphaMask plain = rasterize(StatusIcon::image(false), 2);
    const AlphaMask badged = rasterize(StatusIcon::image(true), 2);
    ASSERT_EQ(plain.width, 36);
    ASSERT_EQ(plain.height, 36);
    int changed = 0;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 36; ++x) {
            if (plain.at(x, y) != badged.at(x, y)) {
                ++changed;
                // Inside the cleared circle's square (12.2, 0, 6, 6).
                EXPECT_GE(x, 24) << x << "," << y;
                // The square starts at 12.2 × 2 = 24.4, inside column 24, and ends at 6 × 2 = 12,
                // so row 11 is the last it touches.
                EXPECT_LT(y, 12) << x << "," << y;
            }
        }
    }
    // Without this the loop would also pass if the badge changed no pixel at all.
    EXPECT_GT(changed, 20);
    EXPECT_EQ(badged.at(30, 6), 255); // the dot's centre (15.2, 3.2)
}

TEST(StatusIcon, RasterizedWhatIsInkAndWhatIsCutOut) {
    const AlphaMask mask = rasterize(StatusIcon::image(false), 2);
    struct Case {
        const char* name;
        Point at; // in points
        int min, max;
    };
    // Equal bounds mark pixels that are wholly inked or wholly empty; the wider ranges leave room
    // for partly covered edge pixels and for rounding, as half ink is 0.5 × 255 = 127.5.
    const Case cases[] = {
        {"front card", {12, 9}, 255, 255},
        {"window dot punched out", {4.3, 8.1}, 0, 40},
        {"clearance between front and back card", {9, 5.5}, 0, 0},
        {"back card at half ink", {9, 4.1}, 120, 135},
        {"lower back card at half ink", {9, 13.8}, 120, 135},
        {"up chevron's tip", {9, 1}, 200, 255},
        {"outside everything", {1, 1}, 0, 0},
        {"top-right corner without a badge", {16, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        // The cast truncates to the pixel that contains the point: (4.3, 8.1) becomes (8.6, 16.2)
        // and reads pixel (8, 16).
        const int value = mask.at(static_cast<int>(c.at.x * 2), static_cast<int>(c.at.y * 2));
        EXPECT_GE(value, c.min) << c.name;
        EXPECT_LE(value, c.max) << c.name;
    }
}

} // namespace
} // namespace vesk
