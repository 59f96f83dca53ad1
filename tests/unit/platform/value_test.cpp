// Value: the type checks callers rely on, formatted and WorkItem.
#include "platform/formatted.h"
#include "platform/platform.h" // every seam header compiles on its own
#include "platform/value.h"
#include "platform/work_item.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Checks the dynamic value type, the printf-style formatter and the cancellable work item, each
// without a simulated platform. The value tests set out which conversions are allowed, how reads
// of missing content behave, and when two values are equal. The work item tests follow the state
// through begin, finish and cancel, for work that runs once and for work that repeats.
TEST(Value, NumbersReadOnlyAsTheirKind) {
    // One row gives the expected answer of each numeric accessor. An empty optional means that the
    // value must not be read that way, either because of its kind or because it does not fit.
    struct Case {
        Value value;
        std::optional<std::int64_t> integer;
        std::optional<std::int32_t> int32;
        std::optional<std::uint32_t> uint32;
        std::optional<double> real;
    };
    // 2 to the power of 40 fits neither 32-bit type but is exact as a double.
    const std::int64_t big = std::int64_t{1} << 40;
    // The rows sit on the limits: 4294967295 is the largest unsigned 32-bit value and 4294967296
    // one too many, while 2147483648 is one above the signed maximum. Integers may be read as
    // doubles, but 2.0 is not read as an integer, nor true as 1.
    const Case cases[] = {
        {Value(7), 7, 7, 7u, 7.0},
        {Value(-1), -1, -1, std::nullopt, -1.0},
        {Value(std::int64_t{4294967295}), 4294967295, std::nullopt, 4294967295u, 4294967295.0},
        {Value(std::int64_t{4294967296}), 4294967296, std::nullopt, std::nullopt, 4294967296.0},
        {Value(std::int64_t{2147483648}), 2147483648, std::nullopt, 2147483648u, 2147483648.0},
        {Value(std::int64_t{-2147483648LL}), -2147483648LL,
         std::numeric_limits<std::int32_t>::min(), std::nullopt, -2147483648.0},
        {Value(big), big, std::nullopt, std::nullopt, static_cast<double>(big)},
        {Value(2.0), std::nullopt, std::nullopt, std::nullopt, 2.0},
        {Value(true), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Value("3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {Value(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.describe());
        EXPECT_EQ(c.value.asInteger(), c.integer);
        EXPECT_EQ(c.value.asInt32(), c.int32);
        EXPECT_EQ(c.value.asUInt32(), c.uint32);
        EXPECT_EQ(c.value.asDouble(), c.real);
    }
}

TEST(Value, KindsDoNotCrossOver) {
    // One value for each kind, in the order of the Kind enumerators. The loop compares the index
    // with the kind, so a new or moved enumerator needs the same change here.
    const Value values[] = {Value(),
                            Value(false),
                            Value(1),
                            Value(1.5),
                            Value("sideBySide"),
                            Value(Value::Data{1, 2}),
                            Value(Value::Array{Value(1)}),
                            Value(Value::Dictionary{{"a", Value(1)}})};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const Value& v = values[i];
        SCOPED_TRACE(v.describe());
        EXPECT_EQ(static_cast<std::size_t>(v.kind()), i);
        EXPECT_EQ(v.asBool().has_value(), v.kind() == Value::Kind::boolean);
        EXPECT_EQ(v.asString().has_value(), v.kind() == Value::Kind::string);
        EXPECT_EQ(v.asData() != nullptr, v.kind() == Value::Kind::data);
        EXPECT_EQ(v.asArray() != nullptr, v.kind() == Value::Kind::array);
        EXPECT_EQ(v.asDictionary() != nullptr, v.kind() == Value::Kind::dictionary);
    }
}

TEST(Value, MembersAndElementsOfContainers) {
    const Value shortcuts = Value::Array{
        Value::Dictionary{
            {"command", "next"},
            {"keys", Value::Dictionary{{"code", 5}}},
        },
        Value(3),
    };
    EXPECT_EQ(shortcuts.count(), 2u);
    EXPECT_EQ(shortcuts.at(0).member("command").asString(), "next");
    // Lookups can be chained without checks in between, since a failed step gives an absent value
    // that can itself be asked for members.
    EXPECT_EQ(shortcuts.at(0).member("keys").member("code").asUInt64(), 5u);
    // Missing keys, indices past the end and members of non-dictionaries read as absent.
    EXPECT_TRUE(shortcuts.at(0).member("flags").isAbsent());
    EXPECT_TRUE(shortcuts.at(2).isAbsent());
    EXPECT_TRUE(shortcuts.at(1).member("x").isAbsent());
    EXPECT_TRUE(shortcuts.member("x").isAbsent());
    EXPECT_TRUE(Value(1).at(0).isAbsent());
    // Members of temporaries are copies, safe to keep.
    Value keys = Value(shortcuts).at(0).member("keys");
    EXPECT_EQ(keys.member("code").asInteger(), 5);
}

TEST(Value, EqualityAndDescription) {
    EXPECT_EQ(Value(1), Value(std::int64_t{1}));
    // Equality looks at the kind as well as the number, so the integer 1 and the real 1.0 differ.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(), Value(false));
    EXPECT_EQ(Value(Value::Dictionary{{"a", 1}}), Value(Value::Dictionary{{"a", 1}}));
    // A real keeps its decimal, 2.0, so the text still tells it from an integer, and the quote
    // inside the string is escaped.
    EXPECT_EQ(Value(Value::Dictionary{{"a", 1}, {"b", Value::Array{2.0, "x\""}}}).describe(),
              "{\"a\": 1, \"b\": [2.0, \"x\\\"\"]}");
}

TEST(Formatted, PrintfFormats) {
    EXPECT_EQ(formatted("park %u attempt %ld: %s", 42u, 2L, "kept on screen"),
              "park 42 attempt 2: kept on screen");
    EXPECT_EQ(formatted("%s", ""), "");
    // Long enough to show that the result grows with the text and is not cut off at a short
    // buffer.
    const std::string longText(500, 'x');
    EXPECT_EQ(formatted("show %s", longText.c_str()), "show " + longText);
}

TEST(WorkItem, StatesAndCancellation) {
    // A default item has no work behind it: cancelling it does nothing and it can never begin.
    WorkItem none;
    none.cancel();
    EXPECT_FALSE(none.isPending());
    EXPECT_FALSE(none.begin());

    WorkItem item = WorkItem::make();
    // Copies share one state, so what is begun, finished or cancelled through one is seen through
    // the other.
    WorkItem copy = item;
    EXPECT_TRUE(copy.isPending());
    EXPECT_TRUE(item.begin());
    EXPECT_FALSE(item.begin()); // runs once
    item.finish();
    EXPECT_TRUE(copy.hasRun());
    copy.cancel(); // after running: harmless
    // Being cancelled and having run are separate facts. A late cancel sets the first and leaves
    // the second in place.
    EXPECT_TRUE(item.isCancelled());
    EXPECT_TRUE(item.hasRun());

    WorkItem cancelled = WorkItem::make();
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    EXPECT_FALSE(cancelled.begin());

    WorkItem timer = WorkItem::make();
    EXPECT_TRUE(timer.begin());
    // Passing true makes the item pending again after a run, so a repeating timer can begin its
    // next tick.
    timer.finish(true);
    EXPECT_TRUE(timer.isPending());
    EXPECT_TRUE(timer.begin());
    timer.cancel(); // during a tick: no further tick
    // The cancel during the tick wins over the request to repeat, so the item does not become
    // pending again.
    timer.finish(true);
    EXPECT_FALSE(timer.isPending());
    EXPECT_FALSE(timer.begin());
}

} // namespace
} // namespace vesk
