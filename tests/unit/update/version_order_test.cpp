// Version order: digit runs by value, other characters by code, the longer string after.
#include "update/version_order.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(VersionOrder, DigitRunsCompareByValue) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"2.0", "1.99", 1},
        {"1.2.0", "1.2", 1}, // equal up to the shorter's end: the longer orders after
        {"1.2", "1.2.0", -1},
        {"1.4.2", "1.4.2", 0},
        {"01.2", "1.2", 0}, // leading zeros do not count
        {"1.0010", "1.9", 1},
        {"1.2a", "1.2b", -1},
        {"1.2", "0", 1},
        {"0", "0", 0},
        {"", "0", -1},
        {"10", "9", 1},
        {"123456789012345678901234567890", "123456789012345678901234567889", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace vesk
