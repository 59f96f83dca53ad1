// The program's fixed names: bundle identifier, launch agent, its control tool.
#pragma once

#include <string_view>

namespace vesk::identity {

/// The bundle identifier; also the launch agent's label and the log subsystem.
inline constexpr std::string_view bundleIdentifier = "com.halvorin.vesk";
/// The launch agent's property list inside the application bundle.
inline constexpr std::string_view agentPlist = "com.halvorin.vesk.plist";
/// Set to the label in the environment of the instance the agent started.
inline constexpr std::string_view agentMarker = "XPC_SERVICE_NAME";
inline constexpr std::string_view launchctl = "/bin/launchctl";
/// The settings page of the Accessibility permission.
inline constexpr std::string_view accessibilitySettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

} // namespace vesk::identity
