// The program's fixed names: application id (also the launch agent's label), settings page.
#pragma once

#include <string_view>

namespace vesk::identity {

/// The application id; also the launch agent's label and the log subsystem.
inline constexpr std::string_view applicationId = "com.halvorin.vesk";
/// The settings page of the Accessibility permission.
inline constexpr std::string_view accessibilitySettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

} // namespace vesk::identity
