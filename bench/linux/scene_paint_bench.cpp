// What a full-screen overlay costs per frame: painting the grab layer and the drop grid over a
// 1440 × 875 area, and blending it over its backdrop for a screen without a compositor.
#include "linux/qt_loop.h"
#include "linux/ui_support.h"
#include "overlays/drop_grid.h"
#include "overlays/grab_layer.h"
#include "platform/linux/qt/opaque_screen.h"
#include "platform/linux/qt/qt_dispatch.h"
#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/qt/scene_painter.h"

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

const Rect area{0, 25, 1440, 875};
// Two halves with a margin of 16 and a gap of 8: the left ends at 716, the right runs from 724 to
// 1424, and both end at 884, 16 above the area's bottom edge.
const std::vector<Rect> halves{{16, 41, 700, 843}, {724, 41, 700, 843}};

struct Overlays {
    Overlays() {
        test::ensureApplication();
        // The picture behind Image{1}, which the drop grid is shown with.
        desktop.icons[1] = test::testIcon(QColor(60, 140, 230), 'B');
    }
    Scene scene(Panel& panel) { return dynamic_cast<qt::QtPanel&>(panel).presentedScene(); }
    qt::QtDispatch dispatch;
    test::FakeUiDesktop desktop;
    test::FakeScreens screens;
    // Declared last because it is built from the dispatch and the desktop, and so is destroyed
    // before them.
    qt::QtUi ui{dispatch, desktop};
};

// Clearing is part of each timed frame; without it the translucent parts would pile up from one
// iteration to the next. The scene is fixed beforehand, so building it is not timed.
void paint(benchmark::State& state, const Scene& scene, const qt::ImageSource& images,
           bool shadows) {
    QImage image(1440, 875, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        qt::paintScene(painter, scene, images, qt::PaintOptions{shadows});
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_GrabLayerFrame(benchmark::State& state) {
    Overlays o;
    GrabLayer grab(o.ui, o.screens);
    grab.show(halves, area);
    paint(state, o.scene(grab.panel()), o.ui.images(), state.range(0) != 0);
}
// The argument switches shadows: 1 paints them, 0 leaves them out.
BENCHMARK(BM_GrabLayerFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DropGridFrame(benchmark::State& state) {
    Overlays o;
    DropGrid grid(o.ui, o.screens);
    // Set before the grid is shown; the point lies inside the right half.
    o.screens.pointer = {1000, 450};
    grid.show(halves, area, Image{1});
    paint(state, o.scene(grid.panel()), o.ui.images(), true);
}
BENCHMARK(BM_DropGridFrame)->Unit(benchmark::kMillisecond);

void BM_OpaqueViewOfTheGrabLayer(benchmark::State& state) {
    Overlays o;
    GrabLayer grab(o.ui, o.screens);
    grab.show(halves, area);
    // Rendered once outside the loop, so the timing covers the blend alone.
    QImage image = test::render(o.scene(grab.panel()), 1440, 875, o.ui.images(), true);
    QImage backdrop(1440, 875, QImage::Format_RGB32);
    backdrop.fill(QColor(90, 120, 160));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qt::opaqueView(image, 0.8, backdrop, QColor(240, 240, 240)));
    }
}
BENCHMARK(BM_OpaqueViewOfTheGrabLayer)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesk
