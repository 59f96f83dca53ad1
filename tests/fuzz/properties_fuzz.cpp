// The decoders of other clients' properties: any type, format and bytes in; what is accepted is
// bounded, clean and written back as a property that decodes the same; what is refused yields
// nothing.
#include "fuzz_check.h"
#include "x11_input.h"

#include <cstring>

namespace {

using namespace vesk::x11;
using vesk::fuzz::cardinals;
using vesk::fuzz::isCleanUtf8;
using vesk::fuzz::require;

// Compares items32 and first32 with the raw bytes of the property, whatever its type.
void checkItems(const Property& p) {
    const auto items = items32(p);
    if (p.format != 32) {
        require(items.empty() && !first32(p), "only format 32 has 32-bit items");
        return;
    }
    // The division drops an incomplete last item: 10 bytes must give 2 items, with the last 2
    // bytes ignored.
    require(items.size() == p.bytes.size() / 4, "every whole item is read");
    // Comparing memory directly means the items are in the host's byte order. The empty case is
    // tested first so that memcmp is not handed the pointer of an empty buffer.
    require(items.empty() || std::memcmp(items.data(), p.bytes.data(), items.size() * 4) == 0,
            "items are the property's bytes");
    require(first32(p) == (items.empty() ? std::nullopt : std::optional(items.front())),
            "the first item is the first of the items");
}

// Runs the same bytes through each text decoder, whatever type the property claims, since another
// client can put any bytes under any type.
void checkText(const Property& p) {
    const std::string utf8 = sanitizedUtf8(p.bytes.data(), p.bytes.size());
    require(isCleanUtf8(utf8), "repaired text is clean and bounded");
    const std::string latin1 = latin1ToUtf8(p.bytes.data(), p.bytes.size());
    require(isCleanUtf8(latin1), "Latin-1 text becomes clean UTF-8");
    const auto title = titleFrom(p, std::nullopt, vesk::fuzz::utf8Atom);
    // This holds in both directions: a format-8 property gives a title even when it has no bytes,
    // and formats 16 and 32 give none.
    require(title.has_value() == (p.format == 8), "any format-8 property is a title");
    require(!title || isCleanUtf8(*title), "a title is clean and bounded");
    // Here the property stands in second place, as the fallback. It may be refused, so only an
    // accepted title is checked.
    const auto fallback = titleFrom(std::nullopt, p, vesk::fuzz::utf8Atom);
    require(!fallback || isCleanUtf8(*fallback), "a WM_NAME title is clean and bounded");
    const auto name = wmClassName(p);
    if (name) {
        require(p.format == 8 && !name->empty() && isCleanUtf8(*name),
                "a class is non-empty clean text of a format-8 property");
    }
}

// Refused extents need no check. Accepted ones must be within the limit and survive being written
// back in the order left, right, top, bottom.
void checkExtents(const Property& p) {
    const auto extents = frameExtentsFrom(p);
    if (!extents) {
        return;
    }
    for (std::uint32_t side : {extents->left, extents->right, extents->top, extents->bottom}) {
        require(side <= maxFrameExtent, "frame extents are sane");
    }
    const auto again =
        frameExtentsFrom(cardinals({extents->left, extents->right, extents->top, extents->bottom}));
    require(again == extents, "frame extents written back read the same");
}

// Checks the bounds of an accepted icon before rebuilding a property from it.
void checkIcon(const Property& p) {
    const auto icon = iconFrom(p);
    if (!icon) {
        return;
    }
    require(p.format == 32, "icons come from format 32 only");
    require(icon->width >= 1 && icon->width <= maxIconSide && icon->height >= 1 &&
                icon->height <= maxIconSide,
            "an icon's sides are within bounds");
    // The width is widened to size_t before multiplying, so the product is not computed in 32
    // bits.
    require(icon->pixels.size() == std::size_t{icon->width} * icon->height,
            "an icon holds exactly its pixels");
    // The layout is width, height, then the pixels, so a 2 by 1 icon becomes four items. The
    // rewritten property holds the accepted icon alone, whatever else the original contained.
    std::vector<std::uint32_t> items{icon->width, icon->height};
    items.insert(items.end(), icon->pixels.begin(), icon->pixels.end());
    require(iconFrom(cardinals(items)) == icon, "an icon written back reads the same");
}

// Checks that accepted hints name real pixmaps, then rebuilds a WM_HINTS property from them.
void checkHints(const Property& p) {
    const auto hints = iconHintsFrom(p);
    if (!hints) {
        return;
    }
    require(p.format == 32 && hints->pixmap != XCB_PIXMAP_NONE, "hints name a pixmap");
    require(!hints->mask || *hints->mask != XCB_PIXMAP_NONE, "a mask is a pixmap");
    std::vector<std::uint32_t> items(9, 0);
    // The flags say which fields count: bit 2 for the icon pixmap in item 3, bit 5 for the mask in
    // item 7. With a mask the flags are 4 + 32 = 36, without one just 4, and the zero in item 7
    // must then not be read as a mask.
    items[0] = (1u << 2) | (hints->mask ? 1u << 5 : 0);
    items[3] = hints->pixmap;
    items[7] = hints->mask.value_or(0);
    require(iconHintsFrom(cardinals(items, XCB_ATOM_WM_HINTS)) == hints,
            "icon hints written back read the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto p = vesk::fuzz::consumeProperty(in, size);
    if (!p) {
        // The decoders take an optional, so the missing property itself is passed to each of them.
        require(!titleFrom(p, p, vesk::fuzz::utf8Atom) && !wmClassName(p) && !frameExtentsFrom(p) &&
                    !iconFrom(p) && !iconHintsFrom(p),
                "a missing property yields nothing");
        return 0;
    }
    // The checks share no state and each takes the property as const, so their order does not
    // matter; a broken promise aborts the run at once.
    checkItems(*p);
    checkText(*p);
    checkExtents(*p);
    checkIcon(*p);
    checkHints(*p);
    return 0;
}
