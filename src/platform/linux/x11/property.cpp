// Parsers for other clients' properties, which may hold anything.
#include "platform/linux/x11/property.h"

#include <cstring>

namespace vesk::x11 {

// Copies property replies into Property values and parses those into text, icons, hints and frame
// extents. Property::from takes the bytes out of the reply; the parsers then check format and
// length before they read, and mostly answer with an absent value when the data doesn't fit.
// Numeric properties go through items32 or are copied out item by item, while text passes through
// sanitizedUtf8 or latin1ToUtf8, which share append and its size limit.
std::optional<Property> Property::from(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    Property property;
    property.type = reply->type;
    property.format = reply->format;
    int length = xcb_get_property_value_length(reply);
    // A property that exists but is empty is returned with no bytes, unlike one that isn't set.
    if (length > 0) {
        auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        property.bytes.assign(data, data + length);
    }
    return property;
}

std::vector<std::uint32_t> items32(const Property& property) {
    std::vector<std::uint32_t> items;
    if (property.format != 32) {
        return items;
    }
    // Bytes after the last whole item are dropped: 10 bytes give 2 items.
    items.resize(property.bytes.size() / 4);
    if (!items.empty()) {
        std::memcpy(items.data(), property.bytes.data(), items.size() * 4);
    }
    return items;
}

std::optional<std::uint32_t> first32(const Property& property) {
    if (property.format != 32 || property.bytes.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, property.bytes.data(), 4);
    return value;
}

namespace {

// U+FFFD in UTF-8; sanitizedUtf8 passes its length of 3 by hand, so the two must change together.
constexpr const char* replacement = "\xEF\xBF\xBD";

// Appends piece unless that would pass the limit; false once the text is full.
bool append(std::string& out, const char* piece, std::size_t length) {
    // A piece goes in whole or not at all, so the limit never cuts a character in half.
    if (out.size() + length > maxTextBytes) {
        return false;
    }
    out.append(piece, length);
    return true;
}

// The length of the valid UTF-8 sequence at data, or 0 when it is not one.
std::size_t validSequence(const std::uint8_t* data, std::size_t size) {
    // Needs at least one byte. The lead byte sets the sequence's length, its first code bits and
    // the smallest code that needs this length.
    std::uint8_t b = data[0];
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (b < 0x80) {
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        code = b & 0x07;
    } else {
        return 0;
    }
    if (length > size) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is
        // U+00E9.
        code = (code << 6) | (data[i] & 0x3F);
    }
    // The minimum refuses overlong forms, such as C0 80 for zero. Surrogates and codes past the
    // end of Unicode are not valid UTF-8 either.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string sanitizedUtf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    std::size_t i = 0;
    while (i < size && data[i] != 0) {
        std::size_t length = validSequence(data + i, size - i);
        bool room = length == 0 ? append(out, replacement, 3)
                                : append(out, reinterpret_cast<const char*>(data + i), length);
        if (!room) {
            break;
        }
        // After a bad byte only that byte is skipped, so a valid character right behind it
        // survives: 41 FF 42 becomes A, the replacement, B.
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string latin1ToUtf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && data[i] != 0; ++i) {
        std::uint8_t b = data[i];
        char piece[2];
        std::size_t length = 1;
        if (b < 0x80) {
            piece[0] = static_cast<char>(b);
        } else {
            // Latin-1 codes equal the first 256 of Unicode, so two bytes are enough: E9 becomes C3
            // A9.
            piece[0] = static_cast<char>(0xC0 | (b >> 6));
            piece[1] = static_cast<char>(0x80 | (b & 0x3F));
            length = 2;
        }
        if (!append(out, piece, length)) {
            break;
        }
    }
    return out;
}

std::optional<std::string> titleFrom(const std::optional<Property>& netWmName,
                                     const std::optional<Property>& wmName, xcb_atom_t utf8String) {
    // An 8-bit netWmName wins even when its text is empty; wmName is not consulted then.
    if (netWmName && netWmName->format == 8) {
        return sanitizedUtf8(netWmName->bytes.data(), netWmName->bytes.size());
    }
    if (!wmName || wmName->format != 8) {
        return std::nullopt;
    }
    const auto& bytes = wmName->bytes;
    if (wmName->type == XCB_ATOM_STRING) {
        return latin1ToUtf8(bytes.data(), bytes.size());
    }
    if (wmName->type == utf8String) {
        return sanitizedUtf8(bytes.data(), bytes.size());
    }
    // COMPOUND_TEXT and other encodings: the ASCII part reads the same in all of them.
    std::vector<std::uint8_t> ascii;
    for (std::uint8_t b : bytes) {
        if (b == 0) {
            break;
        }
        ascii.push_back(b < 0x80 ? b : '?');
    }
    // The bytes are plain ASCII by now, so this pass only applies the size limit.
    return sanitizedUtf8(ascii.data(), ascii.size());
}

std::optional<std::string> wmClassName(const std::optional<Property>& wmClass) {
    if (!wmClass || wmClass->format != 8) {
        return std::nullopt;
    }
    const auto& bytes = wmClass->bytes;
    // An empty vector's data() may be null, and memchr must never see a null pointer.
    if (bytes.empty()) {
        return std::nullopt;
    }
    // The property holds two strings, each ended by a NUL, and the second is the class: in
    // "term\0Term\0" the NUL is at 4 and the name starts at 5. If nothing follows the first NUL,
    // the name comes out empty and counts as absent.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    if (nul == nullptr) {
        return std::nullopt;
    }
    std::size_t start = static_cast<std::size_t>(nul - bytes.data()) + 1;
    std::string name = sanitizedUtf8(bytes.data() + start, bytes.size() - start);
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

std::optional<FrameExtents> frameExtentsFrom(const std::optional<Property>& property) {
    if (!property) {
        return std::nullopt;
    }
    auto items = items32(*property);
    if (items.size() < 4) {
        return std::nullopt;
    }
    // One item over the limit discards the whole property; items after the fourth are ignored.
    for (int i = 0; i < 4; ++i) {
        if (items[i] > maxFrameExtent) {
            return std::nullopt;
        }
    }
    return FrameExtents{items[0], items[1], items[2], items[3]};
}

// Walks a list of images, each a width, a height and then its pixels, and keeps the one with the
// most pixels.
std::optional<IconImage> iconFrom(const std::optional<Property>& property) {
    if (!property || property->format != 32) {
        return std::nullopt;
    }
    std::size_t count = property->bytes.size() / 4;
    const std::uint8_t* data = property->bytes.data();
    auto item = [data](std::size_t i) {
        std::uint32_t value = 0;
        std::memcpy(&value, data + i * 4, 4);
        return value;
    };
    std::optional<IconImage> best;
    std::size_t at = 0;
    // The position never passes count, so the unsigned subtraction can't wrap.
    while (count - at >= 2) {
        std::uint32_t width = item(at);
        std::uint32_t height = item(at + 1);
        // With a bad size the start of the next image is unknown, so the walk ends and keeps the
        // best found so far.
        if (width == 0 || height == 0 || width > maxIconSide || height > maxIconSide) {
            break;
        }
        std::size_t pixels = std::size_t{width} * height;
        // Checked before anything is allocated or copied, so a header can't claim more pixels than
        // the property holds.
        if (pixels > count - at - 2) {
            break;
        }
        // Among images of equal area the first one stays.
        if (!best || pixels > std::size_t{best->width} * best->height) {
            IconImage image{width, height, {}};
            image.pixels.resize(pixels);
            std::memcpy(image.pixels.data(), data + (at + 2) * 4, pixels * 4);
            best = std::move(image);
        }
        // A 16 by 16 image takes 2 + 256 items, so the next one starts 258 further on.
        at += 2 + pixels;
    }
    return best;
}

std::optional<IconHints> iconHintsFrom(const std::optional<Property>& property) {
    if (!property) {
        return std::nullopt;
    }
    constexpr std::uint32_t iconPixmapHint = 1u << 2;
    constexpr std::uint32_t iconMaskHint = 1u << 5;
    auto items = items32(*property);
    // Item 0 holds the flags, item 3 the icon pixmap and item 7 the mask, so eight items are
    // needed. An id counts only if its flag is set: flags of 0x24 announce both.
    if (items.size() < 8 || !(items[0] & iconPixmapHint) || items[3] == XCB_PIXMAP_NONE) {
        return std::nullopt;
    }
    IconHints hints;
    hints.pixmap = items[3];
    if ((items[0] & iconMaskHint) && items[7] != XCB_PIXMAP_NONE) {
        hints.mask = items[7];
    }
    return hints;
}

bool takesFocusFrom(const std::optional<Property>& hints, const std::optional<Property>& protocols,
                    xcb_atom_t takeFocus) {
    constexpr std::uint32_t inputHint = 1u << 0;
    // A listed takeFocus settles the answer before the hints are looked at, so such a window takes
    // focus even if its input field is 0.
    if (protocols && protocols->type == XCB_ATOM_ATOM) {
        for (std::uint32_t atom : items32(*protocols)) {
            // An atom of None must not match a zero item in the list.
            if (atom == takeFocus && takeFocus != XCB_ATOM_NONE) {
                return true;
            }
        }
    }
    if (!hints) {
        return true;
    }
    auto items = items32(*hints);
    // Only a set input flag with an input field of 0 refuses focus. Hints that are too short or
    // not 32-bit count as saying nothing, and the answer is yes.
    return items.size() < 2 || !(items[0] & inputHint) || items[1] != 0;
}

} // namespace vesk::x11
