// Icons from WM_HINTS pixmaps: any depth, size, layout and data in; an accepted icon has exactly
// its pixels, each opaque or masked out (true colour of depth 24 and bitmaps), and a depth-24
// icon written back as a pixmap reads the same; a short or unknown pixmap yields nothing.
#include "fuzz_check.h"
#include "platform/linux/x11/icon_pixmap.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using namespace vesk::x11;
using vesk::fuzz::require;

PixmapImage consumePixmap(FuzzedDataProvider& in) {
    const std::uint8_t depths[] = {1, 24, 32, 16, 8};
    const std::uint8_t pads[] = {8, 16, 32, 0, 12};
    PixmapImage image;
    image.depth = in.PickValueInArray(depths);
    image.bitsPerPixel = image.depth == 1 ? 1 : in.ConsumeBool() ? 32 : 16;
    image.width = in.ConsumeIntegralInRange<std::uint16_t>(0, 70);
    image.height = in.ConsumeIntegralInRange<std::uint16_t>(0, 70);
    image.scanlinePad = in.PickValueInArray(pads);
    image.msbFirst = in.ConsumeBool();
    image.data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 20000));
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const PixmapImage color = consumePixmap(in);
    std::optional<PixmapImage> mask;
    if (in.ConsumeBool()) {
        mask = consumePixmap(in);
    }
    const auto icon = iconFromPixmap(color, mask);
    if (!icon) {
        return 0;
    }
    require(color.depth == 1 || color.depth == 24 || color.depth == 32, "a known depth");
    require(icon->width == color.width && icon->height == color.height, "the pixmap's size");
    require(icon->pixels.size() == std::size_t{icon->width} * icon->height, "exactly its pixels");
    if (color.depth == 32) {
        return 0;
    }
    for (std::uint32_t pixel : icon->pixels) {
        require(pixel >> 24 == 0xFF || (mask && pixel == 0), "opaque unless masked out");
    }
    if (color.depth == 24 && !mask) {
        PixmapImage written{24, color.width, color.height, 32, 32, false, {}};
        for (std::uint32_t pixel : icon->pixels) {
            for (int shift = 0; shift < 32; shift += 8) {
                written.data.push_back(static_cast<std::uint8_t>(pixel >> shift));
            }
        }
        require(iconFromPixmap(written, std::nullopt) == icon, "written back, it reads the same");
    }
    return 0;
}
