// Building X properties and replies from fuzz input, and writing decoded values back as the
// properties they came from.
#pragma once

#include "platform/linux/x11/property.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

namespace vesk::fuzz {

/// The atom the targets use for UTF8_STRING.
inline constexpr xcb_atom_t utf8Atom = 300;

/// A property of a likely type and format (sometimes absent) with bytes from the input.
std::optional<x11::Property> consumeProperty(FuzzedDataProvider& in, std::size_t maxBytes);

/// A format-32 CARDINAL property holding items.
x11::Property cardinals(const std::vector<std::uint32_t>& items,
                        xcb_atom_t type = XCB_ATOM_CARDINAL);

} // namespace vesk::fuzz
