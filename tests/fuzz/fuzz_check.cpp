// Checks shared by the fuzz targets.
#include "fuzz_check.h"

#include "platform/linux/x11/property.h"

namespace vesk::fuzz {

bool isCleanUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return text.size() <= x11::maxTextBytes && x11::sanitizedUtf8(bytes, text.size()) == text;
}

} // namespace vesk::fuzz
