// The preferences file: any bytes in, preferences or nothing out; what is read is written back
// to a text that reads as the same preferences.
#include "fuzz_check.h"
#include "platform/linux/preferences_json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vesk::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto preferences = vesk::decodePreferences(text);
    if (!preferences) {
        return 0;
    }
    for (const auto& [key, value] : *preferences) {
        require(!value.isAbsent(), "no key reads as an absent value");
        require(vesk::storedPreference(value) == value, "every value read is stored as it is");
    }
    const std::string written = vesk::encodePreferences(*preferences);
    const auto again = vesk::decodePreferences(written);
    require(again.has_value(), "written preferences can be read");
    require(*again == *preferences, "written preferences read back the same");
    require(vesk::encodePreferences(*again) == written, "writing them again gives the same text");
    return 0;
}
