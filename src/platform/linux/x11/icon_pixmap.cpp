// WM_HINTS icon pixmaps turned into ARGB icons.
#include "platform/linux/x11/icon_pixmap.h"

#include <algorithm>

namespace vesk::x11 {

namespace {

// Turns raw server image bytes into straight-alpha ARGB pixels, row by row. iconFromPixmap has
// wellFormed check colour and mask before it reads a pixel, because bit and word index the data
// with no bounds checks of their own. All of them find a row through the size computed here, the
// row's bits rounded up to the pad: 17 pixels of 1 bit padded to 32 take 4 bytes.
std::size_t rowBytes(const PixmapImage& image) {
    const std::size_t pad = image.scanlinePad == 0 ? 8 : image.scanlinePad;
    const std::size_t bits = std::size_t{image.width} * image.bitsPerPixel;
    return (bits + pad - 1) / pad * pad / 8;
}

bool wellFormed(const PixmapImage& image, std::uint8_t depth, std::uint8_t bitsPerPixel) {
    return image.depth == depth && image.bitsPerPixel == bitsPerPixel && image.width > 0 &&
           image.height > 0 && image.width <= maxIconSide && image.height <= maxIconSide &&
           image.scanlinePad % 8 == 0 && image.scanlinePad > 0 &&
           image.data.size() >= rowBytes(image) * image.height;
}

bool bit(const PixmapImage& image, std::size_t x, std::size_t y) {
    const std::uint8_t byte = image.data[y * rowBytes(image) + x / 8];
    // Pixel 10 lies in the row's second byte, at shift 5 when the leftmost pixel is the high bit
    // and at shift 2 otherwise.
    const unsigned shift = image.msbFirst ? 7 - (x % 8) : x % 8;
    return (byte >> shift) & 1;
}

std::uint32_t word(const PixmapImage& image, std::size_t x, std::size_t y) {
    // The word is put together from single bytes, so neither the host's byte order nor the
    // alignment of the data matters.
    const std::uint8_t* p = image.data.data() + y * rowBytes(image) + x * 4;
    if (image.msbFirst) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               p[3];
    }
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A premultiplied ARGB word as the straight alpha _NET_WM_ICON holds.
std::uint32_t unpremultiplied(std::uint32_t argb) {
    const std::uint32_t alpha = argb >> 24;
    if (alpha == 0xFF) {
        return argb;
    }
    // Returning here also keeps the division below from dividing by zero.
    if (alpha == 0) {
        return 0;
    }
    auto channel = [alpha](std::uint32_t c) {
        // With alpha 128 a channel of 64 becomes 127. A channel larger than its alpha, such as
        // 200, would give 398 and spill into the neighbouring channel without the cap.
        return std::min<std::uint32_t>(255, c * 255 / alpha);
    };
    return alpha << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 |
           channel(argb & 0xFF);
}

} // namespace

std::optional<IconImage> iconFromPixmap(const PixmapImage& color,
                                        const std::optional<PixmapImage>& mask) {
    const bool bitmap = color.depth == 1;
    if (!(bitmap
              ? wellFormed(color, 1, 1)
              : wellFormed(color, color.depth, 32) && (color.depth == 24 || color.depth == 32))) {
        return std::nullopt;
    }
    // Equal sizes let one x and y address both images in the loop.
    if (mask &&
        (!wellFormed(*mask, 1, 1) || mask->width != color.width || mask->height != color.height)) {
        return std::nullopt;
    }
    IconImage icon{color.width, color.height, {}};
    icon.pixels.reserve(std::size_t{color.width} * color.height);
    for (std::size_t y = 0; y < color.height; ++y) {
        for (std::size_t x = 0; x < color.width; ++x) {
            std::uint32_t argb = 0;
            if (bitmap) {
                argb = bit(color, x, y) ? 0xFF000000u : 0xFFFFFFFFu;
            } else if (color.depth == 24) {
                // The top byte of a depth-24 pixel is padding, so it is replaced by full alpha.
                argb = 0xFF000000u | (word(color, x, y) & 0x00FFFFFFu);
            } else {
                argb = unpremultiplied(word(color, x, y));
            }
            if (mask && !bit(*mask, x, y)) {
                argb = 0;
            }
            icon.pixels.push_back(argb);
        }
    }
    return icon;
}

} // namespace vesk::x11
