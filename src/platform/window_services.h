// WindowServices: the window server's window list, spaces and display identifiers.
#pragma once

#include "model/ids.h"
#include "platform/value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vesk {

/// A connection to the window server.
using Connection = std::int32_t;

/// The window server's services besides accessibility. All calls are made on the main thread.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    /// The window list, front to back: an array of dictionaries keyed by the `windowlist` names
    /// ("kCGWindowLayer", "kCGWindowAlpha", "kCGWindowNumber", "kCGWindowOwnerPID",
    /// "kCGWindowBounds" as a rectangle dictionary in top-left-origin points). options is a sum
    /// of `windowlist::option...` flags; relativeTo is `windowlist::nullWindow` for the whole
    /// list. Absent when the list cannot be had.
    virtual Value windowList(std::uint32_t options, WindowNumber relativeTo) = 0;

    /// The process's connection number, obtained once by the caller.
    virtual Connection mainConnection() = 0;

    /// The id of the active space.
    virtual SpaceId activeSpace(Connection connection) = 0;

    /// One dictionary per display: "Display Identifier" (the display's UUID string), "Current
    /// Space" (a dictionary with "ManagedSpaceID"), "Spaces" (array of such dictionaries, in
    /// order). Absent or of another shape when the platform does not answer as expected.
    virtual Value managedDisplaySpaces(Connection connection) = 0;

    /// The type of a space: `spaces::desktopType` (0) for an ordinary desktop space.
    virtual std::int32_t spaceType(Connection connection, SpaceId space) = 0;

    /// The UUID string of a display, from a screen's display number; absent when unknown.
    virtual std::optional<std::string> displayUUID(std::uint32_t displayNumber) = 0;
};

} // namespace vesk
