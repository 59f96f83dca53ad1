// The program's fixed names: bundle identifier (also the launch agent's label), settings page.
#pragma once

#include <string_view>

namespace vesk::identity {

/// The bundle identifier; also the launch agent's label and the log subsystem.
inline constexpr std::string_view bundleIdentifier = "com.halvorin.vesk";
/// The settings page of the Accessibility permission.
inline constexpr std::string_view accessibilitySettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

} // namespace vesk::identity
