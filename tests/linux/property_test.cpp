// Parsing other clients' properties (titles, classes, frame extents, icons) and the root's
// desktops and monitors.
#include "platform/linux/x11/property.h"
#include "platform/linux/x11/root_decode.h"

#include <array>
#include <cstring>

#include <gtest/gtest.h>

namespace vesk::x11 {
namespace {

// Feeds hand-made properties and replies, held in memory, to the decoders of X data and compares
// what comes back. text() builds 8-bit properties, cardinals() 32-bit ones and monitorReply() the
// raw bytes of a monitor reply, so the tests here need no X server. Beside well-formed input they
// pass data that is short, oversized or of the wrong type, and expect none, a clamped value or a
// fallback. The constant below is the UTF-8 form of U+FFFD, the character put in place of a byte
// that can't be decoded.
const std::string fffd = "\xEF\xBF\xBD";

// The length goes along with the pointer, so a NUL inside the string reaches the decoder instead
// of ending the input here.
std::string utf8(const std::string& bytes) {
    return sanitizedUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Format 8 means items of one byte. The type can be set apart from the bytes, so a test can give
// the same text as STRING, as UTF-8 or as a type the decoder doesn't know.
Property text(const std::string& bytes, xcb_atom_t type = XCB_ATOM_STRING) {
    return Property{type, 8, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Lays the items out in the machine's own byte order, four bytes each: {7, 8} becomes 8 bytes.
Property cardinals(const std::vector<std::uint32_t>& items) {
    Property p{XCB_ATOM_CARDINAL, 32, std::vector<std::uint8_t>(items.size() * 4)};
    // An empty vector's data() may be null, and memcpy must not get a null pointer even for zero
    // bytes.
    if (!items.empty()) {
        std::memcpy(p.bytes.data(), items.data(), p.bytes.size());
    }
    return p;
}

// Each bad byte gets a replacement of its own, not each bad sequence: the three bytes of the
// surrogate give three. After a lead byte without its continuation, decoding resumes at the very
// next byte, so the '(' after C3 is kept.
TEST(PropertyTest, Utf8IsRepairedAndBounded) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // a four-byte character
        {"\xFF\xFE"
         "A",
         fffd + fffd + "A"},                             // bytes that start nothing
        {"\xC3(", fffd + "("},                           // a missing continuation
        {"\xC0\xAF", fffd + fffd},                       // an overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},            // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"ab\xE2\x82", "ab" + fffd + fffd},              // cut short
        {std::string("a\0b", 3), "a"},                   // a NUL ends the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(c.in), c.out) << ::testing::PrintToString(c.in);
    }
    std::string huge(5000, 'x');
    EXPECT_EQ(utf8(huge).size(), maxTextBytes);
    // A cut never splits a character.
    std::string accents;
    // 700 characters of two bytes make 1400 bytes. An odd length after the cut would mean that
    // half a character was left.
    for (int i = 0; i < 700; ++i) {
        accents += "\xC3\xA9";
    }
    std::string cut = utf8(accents);
    EXPECT_LE(cut.size(), maxTextBytes);
    EXPECT_EQ(cut.size() % 2, 0u);
}

TEST(PropertyTest, TitlesPreferNetWmNameAndReadWmNameByItsType) {
    // An X server numbers this atom at run time, so it is handed to titleFrom as an argument; the
    // number here only has to differ from the other types used.
    const xcb_atom_t utf8String = 300;
    EXPECT_EQ(titleFrom(text("net", utf8String), text("wm"), utf8String), "net");
    // STRING text is Latin-1: the single byte E9 is é and comes out as the two bytes C3 A9.
    EXPECT_EQ(titleFrom(std::nullopt, text("caf\xE9"), utf8String), "caf\xC3\xA9");
    EXPECT_EQ(titleFrom(std::nullopt, text("caf\xC3\xA9", utf8String), utf8String), "caf\xC3\xA9");
    // Type 301 is neither STRING nor the UTF-8 atom. The byte above ASCII turns into '?', while
    // the escape character is kept.
    EXPECT_EQ(titleFrom(std::nullopt, text("ab\x1B\x80", 301), utf8String), "ab\x1B?");
    EXPECT_EQ(titleFrom(cardinals({1, 2}), std::nullopt, utf8String), std::nullopt);
    EXPECT_EQ(titleFrom(std::nullopt, std::nullopt, utf8String), std::nullopt);
}

TEST(PropertyTest, TheClassIsTheSecondString) {
    // The explicit length keeps the NULs: 5 + 1 + 5 + 1 = 12 bytes. Built from the bare literal,
    // the string would end after "xterm". The next case leaves out the last NUL, which is accepted
    // too.
    EXPECT_EQ(wmClassName(text(std::string("xterm\0XTerm\0", 12))), "XTerm");
    EXPECT_EQ(wmClassName(text(std::string("xterm\0XTerm", 11))), "XTerm");
    EXPECT_EQ(wmClassName(text("xterm")), std::nullopt);
    EXPECT_EQ(wmClassName(text(std::string("\0\0", 2))), std::nullopt);
    EXPECT_EQ(wmClassName(text("")), std::nullopt); // zero bytes: any client can set it
    EXPECT_EQ(wmClassName(cardinals({1})), std::nullopt);
    EXPECT_EQ(wmClassName(std::nullopt), std::nullopt);
}

TEST(PropertyTest, FrameExtentsMustBeFourSaneNumbers) {
    EXPECT_EQ(frameExtentsFrom(cardinals({1, 1, 20, 4})), (FrameExtents{1, 1, 20, 4}));
    EXPECT_EQ(frameExtentsFrom(cardinals({1, 1, 20})), std::nullopt);
    // Read as a signed number this would be -1; it has to be refused, not turned into a negative
    // extent.
    EXPECT_EQ(frameExtentsFrom(cardinals({0xFFFFFFFF, 0, 0, 0})), std::nullopt);
    EXPECT_EQ(frameExtentsFrom(cardinals({0, 0, maxFrameExtent + 1, 0})), std::nullopt);
    // Sixteen bytes are as long as four cardinals, so the length can't give this one away: the
    // property's type or format must.
    EXPECT_EQ(frameExtentsFrom(text("abcdefghijklmnop")), std::nullopt);
    EXPECT_EQ(frameExtentsFrom(std::nullopt), std::nullopt);
}

// An icon list is a run of entries, each a width, a height and then width × height pixels. The 2 ×
// 2 entry is thus 6 items long and the 3 × 3 one 11.
TEST(PropertyTest, TheLargestWellFormedIconIsTaken) {
    std::vector<std::uint32_t> two = {2, 2, 1, 2, 3, 4};
    std::vector<std::uint32_t> three = {3, 3, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    auto joined = [](std::initializer_list<std::vector<std::uint32_t>> parts) {
        std::vector<std::uint32_t> all;
        for (const auto& p : parts) {
            all.insert(all.end(), p.begin(), p.end());
        }
        return cardinals(all);
    };
    auto icon = iconFrom(joined({two, three}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 3u);
    EXPECT_EQ(icon->pixels.size(), 9u);

    // An entry that claims more than is left ends the parse; what came before still counts.
    icon = iconFrom(joined({two, {64, 64, 1, 2, 3}}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 2u);
    EXPECT_EQ(icon->pixels, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    EXPECT_EQ(iconFrom(cardinals({0, 0})), std::nullopt);
    // In 32 bits this width times this height wraps round to 1, which the two values that follow
    // would satisfy. The sides must be bounded before they are multiplied, or the product taken in
    // a wider type.
    EXPECT_EQ(iconFrom(cardinals({0xFFFFFFFF, 0xFFFFFFFF, 1, 2})), std::nullopt);
    EXPECT_EQ(iconFrom(cardinals({maxIconSide + 1, 1, 0})), std::nullopt);
    EXPECT_EQ(iconFrom(cardinals({5})), std::nullopt);
    EXPECT_EQ(iconFrom(text("not an icon")), std::nullopt);
}

TEST(PropertyTest, ItemsAreWholeThirtyTwoBitValues) {
    Property p = cardinals({7, 8});
    p.bytes.push_back(1); // a stray byte is not an item
    EXPECT_EQ(items32(p), (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(first32(p), 7u);
    // Four bytes would fill one item, but the property's format is 8, so it holds none.
    EXPECT_TRUE(items32(text("abcd")).empty());
    EXPECT_EQ(first32(cardinals({})), std::nullopt);
}

} // namespace
} // namespace vesk::x11

namespace vesk::x11 {
namespace {

// Writes a 32-byte header with the monitor count at byte 12, then 24 bytes for each monitor: the
// primary flag at byte 4 and x, y, width, height as 16-bit numbers from byte 8. The count is a
// separate argument so that a reply can claim more monitors than it carries.
std::vector<std::uint8_t> monitorReply(std::uint32_t claimed,
                                       const std::vector<std::array<std::int16_t, 5>>& monitors) {
    std::vector<std::uint8_t> bytes(32, 0);
    std::memcpy(bytes.data() + 12, &claimed, 4);
    for (const auto& [primary, x, y, w, h] : monitors) {
        std::uint8_t record[24] = {};
        record[4] = static_cast<std::uint8_t>(primary);
        const std::int16_t fields[] = {x, y, w, h};
        std::memcpy(record + 8, fields, sizeof fields);
        bytes.insert(bytes.end(), record, record + 24);
    }
    return bytes;
}

// The hints are nine items with the flags first. Bit 2 vouches for the pixmap in item 3, bit 5 for
// the mask in item 7; a field whose bit is clear is ignored even when it holds a value. A mask
// without a pixmap gives no hints at all.
TEST(PropertyTest, WmHintsNameTheIconPixmapAndMaskByTheirFlags) {
    const std::uint32_t pixmapFlag = 1u << 2, maskFlag = 1u << 5;
    EXPECT_EQ(
        iconHintsFrom(cardinals({pixmapFlag | maskFlag, 1, 1, 0x20001d, 0, 0, 0, 0x20001f, 0})),
        (IconHints{0x20001d, 0x20001f}));
    EXPECT_EQ(iconHintsFrom(cardinals({pixmapFlag, 1, 1, 0x20001d, 0, 0, 0, 0x20001f, 0})),
              (IconHints{0x20001d, std::nullopt}));
    EXPECT_EQ(iconHintsFrom(cardinals({maskFlag, 1, 1, 0x20001d, 0, 0, 0, 0x20001f, 0})),
              std::nullopt);
    EXPECT_EQ(iconHintsFrom(cardinals({pixmapFlag, 1, 1, 0})), std::nullopt); // short
    // 36 characters are the size of nine items, so again only the type or format tells them apart.
    EXPECT_EQ(iconHintsFrom(text("abcdefghijklmnopqrstuvwxyz0123456789")), std::nullopt);
}

// Bit 0 of the flags says whether item 1, the input field, counts. Missing, short or unflagged
// hints leave the window able to take the focus.
TEST(PropertyTest, OnlyAFalseInputHintWithoutTakeFocusRefusesTheFocus) {
    const std::uint32_t inputFlag = 1u << 0;
    const xcb_atom_t takeFocus = 300, deleteWindow = 301;
    Property noInput = cardinals({inputFlag, 0, 1, 0, 0, 0, 0, 0, 0});
    Property input = cardinals({inputFlag, 1, 1, 0, 0, 0, 0, 0, 0});
    Property unflagged = cardinals({0, 0, 1, 0, 0, 0, 0, 0, 0}); // the field is not meant
    Property withTakeFocus = cardinals({deleteWindow, takeFocus});
    withTakeFocus.type = XCB_ATOM_ATOM;
    Property deleteOnly = cardinals({deleteWindow});
    deleteOnly.type = XCB_ATOM_ATOM;
    Property takeFocusAsCardinal = cardinals({takeFocus}); // not an atom list
    struct Case {
        const char* what;
        std::optional<Property> hints, protocols;
        bool takes;
    };
    const Case cases[] = {
        {"no hints", std::nullopt, std::nullopt, true},
        {"input true", input, deleteOnly, true},
        {"input false (xclock)", noInput, deleteOnly, false},
        {"input false, no protocols", noInput, std::nullopt, false},
        {"input false but takes WM_TAKE_FOCUS", noInput, withTakeFocus, true},
        {"input false, WM_TAKE_FOCUS of another type", noInput, takeFocusAsCardinal, false},
        {"the input flag not set", unflagged, std::nullopt, true},
        {"hints too short", cardinals({inputFlag}), std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takesFocusFrom(c.hints, c.protocols, takeFocus), c.takes) << c.what;
    }
}

TEST(RootDecodeTest, DesktopsAreClampedAndTheWorkAreaIsTheCurrentOnes) {
    // Four numbers for each desktop: the current desktop 1 takes items 4 to 7.
    const auto area = cardinals({0, 0, 100, 100, 10, 20, 300, 400});
    EXPECT_EQ(desktopsFrom(cardinals({1}), cardinals({2}), area),
              (DesktopFacts{1, 2, Rect(10, 20, 300, 400)}));
    // A current desktop beyond the count is the first; a short work area list gives the first.
    EXPECT_EQ(desktopsFrom(cardinals({5}), cardinals({2}), area),
              (DesktopFacts{0, 2, Rect(0, 0, 100, 100)}));
    // Desktop 3 would need items 12 to 15, and the list has eight.
    EXPECT_EQ(desktopsFrom(cardinals({3}), cardinals({4}), area),
              (DesktopFacts{3, 4, Rect(0, 0, 100, 100)}));
    // Without a current desktop the first is used, the count is held to maxDesktops, and two
    // numbers don't make a work area.
    EXPECT_EQ(desktopsFrom(std::nullopt, cardinals({0xFFFFFFFF}), cardinals({1, 2})),
              (DesktopFacts{0, maxDesktops, std::nullopt}));
}

TEST(RootDecodeTest, MonitorRepliesAreReadWithinTheirBytes) {
    const auto two = monitorReply(2, {{0, 1440, 0, 800, 600}, {1, 0, 0, 1440, 900}});
    auto monitors = monitorsFrom(two.data(), two.size());
    ASSERT_TRUE(monitors);
    ASSERT_EQ(monitors->size(), 2u);
    EXPECT_EQ(monitors->at(1).rect, Rect(0, 0, 1440, 900));
    // The primary monitor was given second in the reply, and must now be in front.
    auto usable = usableMonitors(*monitors, 2240, 900);
    EXPECT_TRUE(usable.front().primary) << "the primary monitor comes first";
    // A reply that claims more monitors than it holds is refused; then the screen stands in.
    const auto lying = monitorReply(3, {{1, 0, 0, 1440, 900}});
    EXPECT_FALSE(monitorsFrom(lying.data(), lying.size()));
    // One byte less than the 32-byte header.
    EXPECT_FALSE(monitorsFrom(two.data(), 31));
    // A monitor of zero width is well-formed but not usable. With no other left, the whole 640 ×
    // 480 screen is returned as the primary one.
    const auto empty = monitorReply(1, {{1, 0, 0, 0, 900}});
    EXPECT_EQ(usableMonitors(*monitorsFrom(empty.data(), empty.size()), 640, 480),
              (std::vector<Monitor>{{XCB_ATOM_NONE, Rect(0, 0, 640, 480), true}}));
}

} // namespace
} // namespace vesk::x11
