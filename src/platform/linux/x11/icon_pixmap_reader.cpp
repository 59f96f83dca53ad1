// Reading a hinted icon pixmap and its mask with GetImage.
#include "platform/linux/x11/icon_pixmap.h"

namespace vesk::x11 {

namespace {

// Fetches an icon pixmap and its optional mask in two rounds: first the geometries, which give the
// size to ask for, then the images. Each round sends its requests before waiting for a reply, so
// the mask costs no extra round trip. The replies become PixmapImage planes laid out as the
// connection setup says, and iconFromPixmap decodes them. A depth the setup doesn't list gives 0
// here, which that decoder refuses.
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
    // Without a mask the second slot holds XCB_PIXMAP_NONE, and this count keeps it from being
    // asked about.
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
    // Only the colour pixmap's failure ends the read; a mask with bad geometry is just not fetched
    // below.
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
        // The cookies start zeroed, so sequence 0 marks an image that was not requested.
        if (images[i].sequence == 0) {
            continue;
        }
        auto reply = c.wait<xcb_get_image_reply_t>(images[i], deadline);
        if (!reply.ok()) {
            continue;
        }
        PixmapImage plane;
        plane.depth = reply->depth;
        // A GetImage reply carries the depth but no size, so the size comes from the geometry.
        plane.width = geometry[i]->width;
        plane.height = geometry[i]->height;
        plane.bitsPerPixel = bitsPerPixel(setup, reply->depth);
        plane.scanlinePad = scanlinePad(setup, reply->depth);
        plane.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        if (plane.depth == 1) {
            plane.msbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
        }
        const std::uint8_t* data = xcb_get_image_data(reply.value.get());
        // The bytes lie inside the reply, so they are copied for the plane to outlive it.
        plane.data.assign(data, data + xcb_get_image_data_length(reply.value.get()));
        planes[i] = std::move(plane);
    }
    if (!planes[0]) {
        return std::nullopt;
    }
    // A mask that cannot be read leaves the icon unmasked rather than missing.
    auto icon = iconFromPixmap(*planes[0], planes[1]);
    // A missing icon may be the mask's fault, so the colours are tried alone; if they were at
    // fault, this fails again.
    return icon ? icon : iconFromPixmap(*planes[0], std::nullopt);
}

} // namespace vesk::x11
