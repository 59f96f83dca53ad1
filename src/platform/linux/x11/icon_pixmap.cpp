// WM_HINTS icon pixmaps read with GetImage and turned into ARGB icons.
#include "platform/linux/x11/icon_pixmap.h"

#include <algorithm>

namespace vesk::x11 {

namespace {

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
    const unsigned shift = image.msbFirst ? 7 - (x % 8) : x % 8;
    return (byte >> shift) & 1;
}

std::uint32_t word(const PixmapImage& image, std::size_t x, std::size_t y) {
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
    if (alpha == 0) {
        return 0;
    }
    auto channel = [alpha](std::uint32_t c) { return std::min<std::uint32_t>(255, c * 255 / alpha); };
    return alpha << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 |
           channel(argb & 0xFF);
}

} // namespace

std::optional<IconImage> iconFromPixmap(const PixmapImage& color,
                                        const std::optional<PixmapImage>& mask) {
    const bool bitmap = color.depth == 1;
    if (!(bitmap ? wellFormed(color, 1, 1)
                 : wellFormed(color, color.depth, 32) && (color.depth == 24 || color.depth == 32))) {
        return std::nullopt;
    }
    if (mask && (!wellFormed(*mask, 1, 1) || mask->width != color.width ||
                 mask->height != color.height)) {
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

namespace {

std::uint8_t bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel;
        }
    }
    return 0;
}

std::uint8_t scanlinePad(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->scanline_pad;
        }
    }
    return 0;
}

} // namespace

std::optional<IconImage> readIconPixmap(Connection& c, const IconHints& hints, Deadline deadline) {
    const xcb_pixmap_t pixmaps[2] = {hints.pixmap, hints.mask.value_or(XCB_PIXMAP_NONE)};
    const int count = hints.mask ? 2 : 1;
    xcb_get_geometry_cookie_t shapes[2]{};
    for (int i = 0; i < count; ++i) {
        shapes[i] = xcb_get_geometry(c.raw(), pixmaps[i]);
    }
    c.flush();
    Reply<xcb_get_geometry_reply_t> geometry[2];
    for (int i = 0; i < count; ++i) {
        geometry[i] = c.wait<xcb_get_geometry_reply_t>(shapes[i], deadline);
    }
    if (!geometry[0].ok() || geometry[0]->width > maxIconSide ||
        geometry[0]->height > maxIconSide) {
        return std::nullopt;
    }
    const xcb_setup_t* setup = xcb_get_setup(c.raw());
    xcb_get_image_cookie_t images[2]{};
    for (int i = 0; i < count; ++i) {
        if (geometry[i].ok() && geometry[i]->width <= maxIconSide &&
            geometry[i]->height <= maxIconSide) {
            images[i] = xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmaps[i], 0, 0,
                                      geometry[i]->width, geometry[i]->height, ~0u);
        }
    }
    c.flush();
    std::optional<PixmapImage> planes[2];
    for (int i = 0; i < count; ++i) {
        if (images[i].sequence == 0) {
            continue;
        }
        auto reply = c.wait<xcb_get_image_reply_t>(images[i], deadline);
        if (!reply.ok()) {
            continue;
        }
        PixmapImage plane;
        plane.depth = reply->depth;
        plane.width = geometry[i]->width;
        plane.height = geometry[i]->height;
        plane.bitsPerPixel = bitsPerPixel(setup, reply->depth);
        plane.scanlinePad = scanlinePad(setup, reply->depth);
        plane.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        if (plane.depth == 1) {
            plane.msbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
        }
        const std::uint8_t* data = xcb_get_image_data(reply.value.get());
        plane.data.assign(data, data + xcb_get_image_data_length(reply.value.get()));
        planes[i] = std::move(plane);
    }
    if (!planes[0]) {
        return std::nullopt;
    }
    // A mask that cannot be read leaves the icon unmasked rather than missing.
    auto icon = iconFromPixmap(*planes[0], planes[1]);
    return icon ? icon : iconFromPixmap(*planes[0], std::nullopt);
}

} // namespace vesk::x11
