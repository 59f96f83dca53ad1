// SpaceMap: EWMH desktops as the platform's spaces, one set per monitor.
#pragma once

#include "model/ids.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vesk::x11 {

/// The desktops of an EWMH window manager switch on every monitor at once, but the platform
/// gives each display its own spaces: so each (monitor, desktop) pair is a space of its own,
/// with the id (monitor slot << 32) | (desktop + 1). A monitor's slot is fixed the first time
/// its name is seen. Without a window manager each monitor has the one desktop 0. Main thread.
class SpaceMap {
public:
    SpaceId id(const std::string& monitor, std::uint32_t desktop);

    /// The monitor and desktop of a space id this map gave out.
    struct Place {
        std::string monitor;
        std::uint32_t desktop = 0;
    };
    std::optional<Place> place(SpaceId space) const;

private:
    std::map<std::string, std::uint32_t> slots_;
    std::map<std::uint32_t, std::string> names_;
};

} // namespace vesk::x11
