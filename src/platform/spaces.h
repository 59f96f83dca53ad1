// Spaces: the desktops of each display, which one is shown, and the displays' lasting names.
#pragma once

#include "model/ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// The desktops of one display, in order, and the one it shows.
struct DisplaySpaces {
    /// The display's lasting name (X11: the monitor's RandR name), as `displayId` gives it.
    std::string displayId;
    SpaceId current = 0;
    std::vector<SpaceId> spaces;
    friend bool operator==(const DisplaySpaces&, const DisplaySpaces&) = default;
};

/// The window system's desktops. Main thread.
class Spaces {
public:
    virtual ~Spaces() = default;

    /// The desktop the user is on (of the display that has the focus).
    virtual SpaceId activeSpace() = 0;

    /// One entry per display, in the window system's order; absent when it does not answer.
    virtual std::optional<std::vector<DisplaySpaces>> displays() = 0;

    /// True for an ordinary desktop; false for a space given to one full-screen window.
    virtual bool isDesktop(SpaceId space) = 0;

    /// The lasting name of a screen's display, from `Screen::displayNumber`; absent when
    /// unknown.
    virtual std::optional<std::string> displayId(std::uint32_t displayNumber) = 0;
};

} // namespace vesk
