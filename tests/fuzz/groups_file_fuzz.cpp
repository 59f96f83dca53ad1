// The groups file: any bytes in, saved groups or nothing out; what is read is written back to a
// text that reads as the same groups.
#include "fuzz_check.h"
#include "persistence/groups_json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vesk::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto groups = vesk::decodeGroups(text);
    if (!groups) {
        return 0;
    }
    const auto written = vesk::encodeGroups(*groups);
    require(written.has_value(), "groups that were read can be written");
    const auto again = vesk::decodeGroups(*written);
    require(again.has_value(), "written groups can be read");
    require(*again == *groups, "written groups read back the same");
    require(vesk::encodeGroups(*again) == written, "writing read-back groups gives the same text");
    return 0;
}
