// Support for the Qt UI tests: a fake desktop and screens, test icons, rendering scenes to
// images and writing them where a human can look at them.
#pragma once

#include "platform/linux/qt/image_table.h"
#include "platform/linux/qt/ui_desktop.h"
#include "platform/screens.h"
#include "scene/scene.h"

#include <QColor>
#include <QImage>
#include <map>
#include <string>

namespace vesk::test {

/// A desktop with a 1440 × 900 primary monitor at the root's origin, no compositor, and the
/// icons a test puts in.
class FakeUiDesktop final : public qt::UiDesktop {
public:
    Rect primaryMonitor() override { return primary; }
    bool composited() override { return compositing; }
    QImage icon(Image image) override;
    /// A screen that cannot be read.
    QImage snapshot(const QRect&, std::uint32_t) override { return {}; }
    void watchUnder(bool) override {}
    QImage under(const QRect&, const std::vector<std::uint32_t>&, const QColor&) override {
        return {};
    }

    Rect primary{0, 0, 1440, 900};
    bool compositing = false;
    std::map<std::uint64_t, QImage> icons;
};

/// One 1440 × 900 screen with a 25-point menu bar, and a pointer the test moves.
class FakeScreens final : public Screens {
public:
    std::vector<Screen> screens() override { return {screen}; }
    Point pointerLocation() override { return pointer; }

    Screen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1, "test"};
    Point pointer;
};

/// An application icon: a rounded square of `color` with a white letter, 64 × 64, in the
/// ARGB (not premultiplied) form the desktop hands out.
QImage testIcon(const QColor& color, char letter);

/// The scene drawn on a transparent image of `width` × `height` points.
QImage render(const Scene& scene, int width, int height, const qt::ImageSource& images,
              bool shadows = true);

/// `image` over a plain backdrop, with two light "windows" when asked, as the overlay would be
/// seen.
QImage onBackdrop(const QImage& image, const QColor& background, bool windows);

/// Writes the image as NAME.png in the test output folder; returns the path (empty on failure).
std::string writePng(const QImage& image, const std::string& name);

/// Whether two colours are within `tolerance` per channel (0–255), alpha included.
bool near(const QColor& a, const QColor& b, int tolerance = 12);

} // namespace vesk::test
