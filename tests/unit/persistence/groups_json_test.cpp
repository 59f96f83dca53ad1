// The groups file format: what is written, and the reader facing damaged and hand-edited text.
#include "persistence/groups_json.h"
#include "sample_groups.h"

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using nlohmann::json;

// Leaves split, gap, margin, marginY and place unset, so a test adds just the members it is about.
SavedCard savedCard(std::vector<WindowKey> windows, Layout layout) {
    SavedCard card;
    card.windows = std::move(windows);
    card.layout = layout;
    return card;
}

// Encodes the card as the single card of space "0" and returns its parsed object, so tests look at
// members and not at text layout. If encoding fails, the failure is recorded and a null value
// comes back, on which at() throws instead of reading anything.
json writtenCard(const SavedCard& card) {
    const auto text = encodeGroups({{"0", {card}}});
    EXPECT_TRUE(text.has_value());
    return text ? json::parse(*text).at("0").at(0) : json();
}

TEST(GroupsJsonWrite, APlainCardHasOnlyLayoutAndWindows) {
    const json card = writtenCard(savedCard({{"org.x", "t"}}, Layout::full));
    std::vector<std::string> members;
    for (const auto& [name, value] : card.items()) {
        members.push_back(name);
    }
    // The parsed object keeps its members sorted by name, so this list checks which members exist
    // and not the order in which they were written.
    EXPECT_EQ(members, (std::vector<std::string>{"layout", "windows"}));
    EXPECT_EQ(card, json::parse(R"({"layout":"full","windows":[{"app":"org.x","title":"t"}]})"));
}

TEST(GroupsJsonWrite, OptionalMembersAppearOnlyWhenPresent) {
    SavedCard card = savedCard({{"org.x", ""}}, Layout::sideBySide);
    card.split = Point{0.3, 0.5};
    card.margin = 3;
    const json written = writtenCard(card);
    EXPECT_EQ(written.at("split"), json::parse("[0.3, 0.5]"));
    EXPECT_EQ(written.at("margin"), 3.0);
    // An empty title is still written. It is a value of its own, unlike the unset optionals below,
    // which leave no member at all.
    EXPECT_EQ(written.at("windows").at(0).at("title"), "");
    EXPECT_FALSE(written.contains("gap"));
    EXPECT_FALSE(written.contains("marginY"));
    EXPECT_FALSE(written.contains("place"));
    EXPECT_EQ(written.at("layout"), "sideBySide");
}

TEST(GroupsJsonWrite, EmptyGroupsAreAnEmptyObject) {
    // The text ends with a newline even when there are no groups.
    EXPECT_EQ(encodeGroups({}), "{}\n");
    EXPECT_EQ(json::parse(*encodeGroups({{"1", {}}})), json::parse(R"({"1": []})"));
}

// Covers each floating-point field, with both coordinates of split tried separately.
TEST(GroupsJsonWrite, NumbersWithoutAJsonFormRefuseToEncode) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::function<void(SavedCard&)> spoilers[] = {
        [&](SavedCard& c) { c.gap = inf; },
        [&](SavedCard& c) { c.margin = nan; },
        [&](SavedCard& c) { c.marginY = -inf; },
        [&](SavedCard& c) {
            c.split = Point{nan, 0.5};
        },
        [&](SavedCard& c) {
            c.split = Point{0.5, inf};
        },
    };
    for (const auto& spoil : spoilers) {
        SavedCard card = savedCard({{"org.x", "t"}}, Layout::full);
        spoil(card);
        // A valid card comes first, so the encoder has to give up the whole document and may not
        // return the part it could write.
        EXPECT_EQ(encodeGroups({{"0", {savedCard({{"a", "b"}}, Layout::full), card}}}),
                  std::nullopt)
            << card;
    }
}

// A key and a title both hold broken bytes. The lone 0xff becomes the three bytes of U+FFFD. In
// the title, 0xc3 announces a second byte that never comes, so it alone is replaced and the
// parenthesis after it survives.
TEST(GroupsJsonWrite, InvalidUtf8IsReplacedNotFatal) {
    const auto text =
        encodeGroups({{"k\xff", {savedCard({{"org.x", "bad \xc3( title"}}, Layout::full)}}});
    ASSERT_TRUE(text.has_value());
    const auto back = decodeGroups(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->begin()->first, "k\xef\xbf\xbd");
    EXPECT_EQ(back->begin()->second.at(0).windows.at(0).title, "bad \xef\xbf\xbd( title");
}

// Puts awkward values next to the ordinary samples: empty and non-ASCII strings, control
// characters that JSON must escape, a negative slot and a card without windows. The result is
// compared with exact equality.
TEST(GroupsJson, RoundTripKeepsEveryValue) {
    SavedGroups groups = sampleGroups();
    SavedCard odd =
        savedCard({{"", ""}, {"tab\t", "\x01\x1f control"}, {"日本", "🪟"}}, Layout::grid);
    odd.split = Point{-0.25, 1e-300};
    odd.gap = 1e300;
    odd.margin = -0.0;
    // The sum is 0.30000000000000004 as a double, not 0.3. It survives only if numbers are written
    // with enough digits to read back as the same double.
    odd.marginY = 0.1 + 0.2;
    odd.place = Card::Place{Layout::stacked, -2};
    groups["odd"] = {odd, savedCard({}, Layout::twoOverOne)};
    const auto text = encodeGroups(groups);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(decodeGroups(*text), groups);
}

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<SavedGroups> expected;
};

// Puts the card under space "1", the key used by the JSON texts in the read cases.
SavedGroups oneCard(SavedCard card) {
    return {{"1", {std::move(card)}}};
}

SavedCard withGap(double gap) {
    SavedCard card = savedCard({{"a", "t"}}, Layout::full);
    card.gap = gap;
    return card;
}

TEST(GroupsJsonRead, AcceptsWhatTheFormatAllows) {
    SavedCard placed = savedCard({{"a", "t"}}, Layout::full);
    placed.place = Card::Place{Layout::grid, 2};
    SavedCard integerSplit = savedCard({{"a", "t"}, {"b", "u"}}, Layout::stacked);
    // Whole numbers in the text must give the same point as 1.0 and 0.0 would.
    integerSplit.split = Point{1, 0};

    const ReadCase cases[] = {
        {"empty object", "{}", SavedGroups{}},
        {"a whole gap reads as a float",
         R"({"1":[{"layout":"full","gap":12,"windows":[{"app":"a","title":"t"}]}]})",
         oneCard(withGap(12.0))},
        {"null gap reads as absent",
         R"({"1":[{"layout":"full","gap":null,"margin":null,"marginY":null,"split":null,"place":null,"windows":[{"app":"a","title":"t"}]}]})",
         oneCard(savedCard({{"a", "t"}}, Layout::full))},
        {"unknown members are ignored",
         R"({"1":[{"layout":"full","colour":"red","windows":[{"app":"a","title":"t","pid":4}]}]})",
         oneCard(savedCard({{"a", "t"}}, Layout::full))},
        {"member order and whitespace do not matter",
         "\n\t{ \"1\" :\r\n [ { \"windows\" : [ { \"title\" : \"t\" , \"app\" : \"a\" } ] ,"
         " \"place\" : { \"slot\" : 2 , \"layout\" : \"grid\" } , \"layout\" : \"full\" } ] } \n",
         oneCard(placed)},
        {"a whole slot written as a float",
         R"({"1":[{"layout":"full","place":{"layout":"grid","slot":2.0},"windows":[{"app":"a","title":"t"}]}]})",
         oneCard(placed)},
        {"a whole slot in exponent form",
         R"({"1":[{"layout":"full","place":{"layout":"grid","slot":2e0},"windows":[{"app":"a","title":"t"}]}]})",
         oneCard(placed)},
        {"integer split",
         R"({"1":[{"layout":"stacked","split":[1,0],"windows":[{"app":"a","title":"t"},{"app":"b","title":"u"}]}]})",
         oneCard(integerSplit)},
        {"a card without windows", R"({"1":[{"layout":"grid","windows":[]}]})",
         oneCard(savedCard({}, Layout::grid))},
    };
    // An optional is compared with an optional, so a text that is rejected fails its case instead
    // of being taken for empty groups.
    for (const ReadCase& c : cases) {
        EXPECT_EQ(decodeGroups(c.text), c.expected) << c.name;
    }
}

// One bad part rejects the document. Several cases place a good card before the bad one, or in
// another space, to show that the good part is not returned alone. A repeated key is refused as
// well, as are comments, trailing commas and text after the closing brace.
TEST(GroupsJsonRead, RejectsDamagedDocumentsWhole) {
    const char* good = R"({"layout":"full","windows":[{"app":"a","title":"t"}]})";
    const std::string goodCard(good);
    // The slot cases sit where a careless conversion would give a plausible number: 4294967296 is
    // 2^32 and would wrap to 0 in 32 bits, and -2147483649 is one below the smallest 32-bit int.
    // The strings are std::string objects because one of them holds a NUL byte, which would end a
    // plain C string early.
    const std::string cases[] = {
        "",
        " ",
        "[]",
        "null",
        "\"groups\"",
        "42",
        R"({"1": {}})",
        R"({"1": null})",
        R"({"1": "cards"})",
        R"({"1": [42]})",
        R"({"1": [null]})",
        "{\"1\": [" + goodCard + ", {\"layout\":\"diagonal\",\"windows\":[]}]}",
        "{\"1\": [" + goodCard + "], \"2\": [{\"layout\":\"full\"}]}",
        R"({"1": [{"layout":"full","windows":[],"place":{"layout":"grid","slot":1.5}}]})",
        R"({"1": [{"layout":"full","windows":[],"place":{"layout":"grid","slot":1e20}}]})",
        R"({"1": [{"layout":"full","windows":[],"place":{"layout":"grid","slot":4294967296}}]})",
        R"({"1": [{"layout":"full","windows":[],"place":{"layout":"grid","slot":-2147483649}}]})",
        R"({"1": [{"layout":"full","windows":[],"split":[0.5]}]})",
        R"({"1": [{"layout":"full","windows":[],"split":[0.5,0.5,0.5]}]})",
        "{\"1\": [" + goodCard + "]} trailing",
        "{\"1\": [" + goodCard + "]} {}",
        "/* note */ {\"1\": [" + goodCard + "]}",
        "{\"1\": [" + goodCard + ",]}",
        R"({"1": [{"layout":"full","windows":[{"app":"a","title":"t"}]}], "1": 5})",
        "{\"1\": [{\"layout\":\"full\",\"windows\":[{\"app\":\"a\",\"title\":\"bad \xc3(\"}]}]}",
        "{\"1\": [{\"layout\":\"full\",\"windows\":[{\"app\":\"a\",\"title\":\"\\ud800\"}]}]}",
        R"({"1": [{"layout":"full","windows":[{"app":"a","title":"x)" + std::string(1, '\0') +
            R"(y"}]}]})",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(decodeGroups(text), std::nullopt) << text;
    }
}

// Every member of a complete card replaced by a value of each JSON type: only the types the
// format allows may load, anything else rejects the file.
TEST(GroupsJsonRead, WrongTypeAtEveryMember) {
    // Has each member of the format present and loads as it stands, so a rejection further down
    // comes from the one value that was changed.
    const json base = json::parse(R"({"s": [{
        "gap": 1, "layout": "grid", "margin": 2, "marginY": 3,
        "place": {"layout": "stacked", "slot": 1}, "split": [0.4, 0.6],
        "windows": [{"app": "a", "title": "t"}]}]})");
    // The labels are the words used in the allowed sets below, and each stands for one particular
    // value. "float" is 7.5, so it is refused as a slot although a whole float such as 2.0 would
    // load.
    const std::pair<const char*, json> replacements[] = {
        {"null", nullptr},
        {"bool", true},
        {"integer", 7},
        {"float", 7.5},
        {"string", "text"},
        {"array", json::array()},
        {"object", json::object()},
    };
    struct Member {
        const char* pointer;
        // Kinds whose replacement still loads; an empty set means that none does. The set depends
        // on the value as well as the type: layout is a string, yet "text" names no layout, and an
        // empty object is no card because it lacks layout and windows.
        std::set<std::string> allowed;
    };
    const Member members[] = {
        {"", {"object"}},
        {"/s", {"array"}},
        {"/s/0", {}},
        {"/s/0/windows", {"array"}},
        {"/s/0/windows/0", {}},
        {"/s/0/windows/0/app", {"string"}},
        {"/s/0/windows/0/title", {"string"}},
        {"/s/0/layout", {}},
        {"/s/0/split", {"null"}},
        {"/s/0/split/0", {"integer", "float"}},
        {"/s/0/split/1", {"integer", "float"}},
        {"/s/0/gap", {"null", "integer", "float"}},
        {"/s/0/margin", {"null", "integer", "float"}},
        {"/s/0/marginY", {"null", "integer", "float"}},
        {"/s/0/place", {"null"}},
        {"/s/0/place/layout", {}},
        {"/s/0/place/slot", {"integer"}},
    };
    // Without this check a broken base would make the rejections below pass for the wrong reason.
    ASSERT_TRUE(decodeGroups(base.dump()).has_value());
    for (const Member& member : members) {
        for (const auto& [kind, value] : replacements) {
            json document = base;
            // An empty pointer names the whole document, so the first member replaces the root
            // itself.
            document[json::json_pointer(member.pointer)] = value;
            const bool loads = decodeGroups(document.dump()).has_value();
            EXPECT_EQ(loads, member.allowed.contains(kind))
                << member.pointer << " as " << kind << ": " << document.dump();
        }
    }
    for (const char* required : {"/s/0/windows", "/s/0/layout", "/s/0/windows/0/app",
                                 "/s/0/windows/0/title", "/s/0/place/layout", "/s/0/place/slot"}) {
        json document = base;
        const json::json_pointer pointer(required);
        // A member can only be erased through the object that holds it. For "/s/0/place/slot" that
        // is the object at "/s/0/place", and back() gives "slot".
        document[pointer.parent_pointer()].erase(pointer.back());
        EXPECT_EQ(decodeGroups(document.dump()), std::nullopt) << "without " << required;
    }
}

TEST(GroupsJsonRead, EveryTruncatedPrefixOfAFileLoadsNothing) {
    const std::string text = *encodeGroups(sampleGroups());
    // One past the last closing brace. The text ends with a brace and a newline, so exactly two
    // lengths load: the text without its newline and the full text.
    const std::size_t complete = text.rfind('}') + 1;
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const auto groups = decodeGroups(std::string_view(text).substr(0, length));
        if (length < complete) {
            EXPECT_EQ(groups, std::nullopt) << "prefix of " << length << " bytes";
        } else {
            EXPECT_EQ(groups, sampleGroups()) << "prefix of " << length << " bytes";
        }
    }
}

TEST(GroupsJsonRead, RandomBytesLoadNothing) {
    // A fixed seed gives the same generator sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 1 to 400, so the text has a first byte to overwrite below.
        std::string text(
            static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 400)(random)), '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(random));
        }
        if (round % 2 == 0) {
            text[0] = '{'; // get past the first byte more often
        }
        EXPECT_EQ(decodeGroups(text), std::nullopt);
    }
}

// Flipped bytes in a valid file: the reader never crashes, and whatever it accepts is a
// consistent value that writes and reads back unchanged.
TEST(GroupsJsonRead, CorruptedFilesNeverCrash) {
    const std::string text = *encodeGroups(sampleGroups());
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> position(0, text.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = text;
        // Rounds cycle through one, two and three changed bytes. A position may be hit twice, and
        // the random byte may equal the old one, so some rounds change less.
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            damaged[position(random)] = static_cast<char>(byte(random));
        }
        if (const auto groups = decodeGroups(damaged)) {
            ++accepted;
            const auto again = encodeGroups(*groups);
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(decodeGroups(*again), groups);
        }
    }
    // Guards against a reader that accepts everything: at least one damaged text has to be
    // rejected.
    EXPECT_LT(accepted, 3000);
}

// A reader that calls itself once per level could run out of stack at this depth. The brackets are
// tried as the whole document, inside a member where an array is expected, and without their
// closing half.
TEST(GroupsJsonRead, DeepNestingLoadsNothing) {
    const std::size_t depth = 100000;
    EXPECT_EQ(decodeGroups(std::string(depth, '[') + std::string(depth, ']')), std::nullopt);
    EXPECT_EQ(decodeGroups(R"({"1":[{"layout":"full","windows":)" + std::string(depth, '[') +
                           std::string(depth, ']') + "}]}"),
              std::nullopt);
    EXPECT_EQ(decodeGroups(std::string(depth, '[')), std::nullopt);
}

} // namespace
} // namespace vesk
