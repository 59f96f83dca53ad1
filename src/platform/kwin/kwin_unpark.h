// Bringing back the windows an instance left parked (`vesk --unpark` in a KWin session).
#pragma once

#include "platform/dispatch.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vesk::kwin {

/// Loads the script (taking the bridge's bus name, so no instance may be running), brings
/// every marked window back to the frame it had before its park and drops the marks. The
/// number of windows brought back; absent, with `error` set, when KWin could not be reached.
std::optional<int> unparkLeftovers(Dispatch& dispatch, const std::filesystem::path& scriptFile,
                                   const std::filesystem::path& marksFile, double timeout,
                                   std::string& error);

} // namespace vesk::kwin
