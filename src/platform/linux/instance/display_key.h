// DisplayKey: the file-name part that tells instances of different displays apart.
#pragma once

#include <string>
#include <string_view>

namespace vesk::instance {

/// A file-name-safe name of the X display a DISPLAY value points at, the same for every
/// spelling of one display (":1", ":1.0", "unix:1") and different for different displays
/// (":0" and ":1", or another host). Empty when display names none.
std::string displayKey(std::string_view display);

/// The same for a Wayland socket (a WAYLAND_DISPLAY value: a name under XDG_RUNTIME_DIR or a
/// path): "wayland-" and the name made file-name safe, apart from every X display's key.
/// Empty when socket is.
std::string waylandKey(std::string_view socket);

} // namespace vesk::instance
