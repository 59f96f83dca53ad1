// Icons from the WM_HINTS icon pixmap and mask, for clients that set no _NET_WM_ICON.
#pragma once

#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/property.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::x11 {

/// A pixmap's contents as GetImage returns them in ZPixmap format, with the server's layout.
struct PixmapImage {
    std::uint8_t depth = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 0; ///< of the depth's pixmap format (1 for depth 1)
    std::uint8_t scanlinePad = 32; ///< rows are padded to this many bits
    bool msbFirst = false;         ///< image byte order; also the bit order of depth 1
    std::vector<std::uint8_t> data;
};

/// The icon a pixmap shows: depth 24 or 32 in 32-bit pixels as true colour (depth 32 with its
/// premultiplied alpha), depth 1 as black on white; a depth-1 mask of the same size makes its
/// clear pixels transparent. Absent for other depths, sizes beyond maxIconSide, data shorter
/// than its rows, or a mask that does not fit.
std::optional<IconImage> iconFromPixmap(const PixmapImage& color,
                                        const std::optional<PixmapImage>& mask);

/// Reads the hinted pixmap (and mask) from the server: absent when it is gone, not answered by
/// the deadline, or not a form iconFromPixmap takes.
std::optional<IconImage> readIconPixmap(Connection& connection, const IconHints& hints,
                                        Deadline deadline);

} // namespace vesk::x11
