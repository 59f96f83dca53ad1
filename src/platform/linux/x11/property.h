// Property: a window property as the server returned it, and the parsers that read other
// clients' properties as hostile input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace vesk::x11 {

/// A property's type, format (8, 16 or 32 bits per item) and raw bytes.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;

    /// Made from a get-property reply; absent when the property does not exist.
    static std::optional<Property> from(const xcb_get_property_reply_t* reply);

    friend bool operator==(const Property&, const Property&) = default;
};

/// The 32-bit items of a format-32 property (CARDINAL, WINDOW, ATOM); empty for any other
/// format. Only whole items are read.
std::vector<std::uint32_t> items32(const Property& property);

/// The first 32-bit item; absent when there is none.
std::optional<std::uint32_t> first32(const Property& property);

/// Text no longer than this many bytes is kept whole; longer text is cut at a character
/// boundary. A title of megabytes costs no more than this.
inline constexpr std::size_t maxTextBytes = 1024;

/// Valid UTF-8 of at most maxTextBytes: invalid sequences (overlong forms, surrogates, stray
/// continuation bytes, truncated sequences) become U+FFFD, embedded NULs end the text.
std::string sanitizedUtf8(const std::uint8_t* data, std::size_t size);

/// Latin-1 text (the STRING type of WM_NAME) as UTF-8 of at most maxTextBytes.
std::string latin1ToUtf8(const std::uint8_t* data, std::size_t size);

/// A window title from _NET_WM_NAME (format 8, any type; read as UTF-8) or else WM_NAME
/// (STRING as Latin-1, UTF8_STRING as UTF-8; other encodings keep their ASCII bytes).
/// Absent when neither property holds format-8 text.
std::optional<std::string> titleFrom(const std::optional<Property>& netWmName,
                                     const std::optional<Property>& wmName, xcb_atom_t utf8String);

/// The class part of WM_CLASS ("instance\0class\0"); absent when missing or empty.
std::optional<std::string> wmClassName(const std::optional<Property>& wmClass);

/// Frame extents: how far the window manager's frame reaches beyond the client on each side.
struct FrameExtents {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

/// No decoration is this wide; larger extents are taken as garbage.
inline constexpr std::uint32_t maxFrameExtent = 1024;

/// _NET_FRAME_EXTENTS (four CARDINALs); absent when missing, short or absurd.
std::optional<FrameExtents> frameExtentsFrom(const std::optional<Property>& property);

/// An ARGB icon, non-premultiplied, row by row.
struct IconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const IconImage&, const IconImage&) = default;
};

/// Icons larger than this on either side are not taken.
inline constexpr std::uint32_t maxIconSide = 1024;

/// The largest well-formed image of _NET_WM_ICON (width, height, width × height pixels,
/// repeated). Parsing stops at the first entry with a zero or absurd size or with fewer pixels
/// than it claims; images before it still count.
std::optional<IconImage> iconFrom(const std::optional<Property>& property);

/// The icon a client names in WM_HINTS: a pixmap of the screen's depth (or of depth 1) and an
/// optional bitmap mask.
struct IconHints {
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
    std::optional<xcb_pixmap_t> mask;
    friend bool operator==(const IconHints&, const IconHints&) = default;
};

/// The icon pixmap and mask of WM_HINTS (nine CARD32s, flags first); absent when the property is
/// missing, short, or names no pixmap.
std::optional<IconHints> iconHintsFrom(const std::optional<Property>& property);

/// Whether a client can be given the input focus, from WM_HINTS and WM_PROTOCOLS: only one
/// whose input hint says false and that does not take WM_TAKE_FOCUS cannot (a missing hint
/// counts as true, as window managers take it).
bool takesFocusFrom(const std::optional<Property>& hints, const std::optional<Property>& protocols,
                    xcb_atom_t takeFocus);

} // namespace vesk::x11
