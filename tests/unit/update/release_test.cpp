// Decoding the version feed: both keys required, others ignored, only https pages.
#include "update/release.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Runs the feed decoder over a table of documents and compares the whole result, either a release
// or no value. A document counts only if it is a JSON object with both keys as strings and an
// absolute https address that has a host and no spaces. A single failed condition rejects the
// document, so a release is never half filled.
TEST(Release, DecodesTheFeedDocument) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<Release> expected;
    };
    // Shared by the rows that differ only in what surrounds the two keys, so extra keys must leave
    // the result exactly the same.
    const Release release{"1.4.2", "https://halvorin.com/vesk/Vesk-1.4.2.zip"};
    const Case cases[] = {
        {"both keys", R"({"version": "1.4.2", "url": "https://halvorin.com/vesk/Vesk-1.4.2.zip"})",
         release},
        {"other keys ignored",
         R"({"notes": [1, 2], "version": "1.4.2", "url": "https://halvorin.com/vesk/Vesk-1.4.2.zip"})",
         release},
        {"scheme in capitals", R"({"version": "2", "url": "HTTPS://example.com"})",
         Release{"2", "HTTPS://example.com"}},
        {"no version", R"({"url": "https://halvorin.com/"})", std::nullopt},
        {"no url", R"({"version": "1.4.2"})", std::nullopt},
        {"version not a string", R"({"version": 1.4, "url": "https://halvorin.com/"})",
         std::nullopt},
        {"url not a string", R"({"version": "1", "url": 7})", std::nullopt},
        {"not an object", R"(["1.4.2", "https://halvorin.com/"])", std::nullopt},
        {"not JSON", "<html>502 Bad Gateway</html>", std::nullopt},
        {"empty", "", std::nullopt},
        {"url not absolute", R"({"version": "1", "url": "vesk/latest"})", std::nullopt},
        // The page is opened on request: only https is taken.
        {"http", R"({"version": "1", "url": "http://halvorin.com/vesk"})", std::nullopt},
        {"file", R"({"version": "1", "url": "file:///Applications/Calculator.app"})", std::nullopt},
        {"script", R"({"version": "1", "url": "javascript:history.back"})", std::nullopt},
        {"no host", R"({"version": "1", "url": "https:///vesk"})", std::nullopt},
        {"spaces", R"({"version": "1", "url": "https://halvorin.com/a b"})", std::nullopt},
    };
    for (const Case& c : cases) {
        // The optional is compared as a whole, so a row expecting a release also checks that the
        // address is kept as written: HTTPS in capitals is accepted but not lowered.
        EXPECT_EQ(Release::decode(c.text), c.expected) << c.name;
    }
}

} // namespace
} // namespace vesk
