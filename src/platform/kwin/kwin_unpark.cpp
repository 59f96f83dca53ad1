// The unpark command on KWin.
#include "platform/kwin/kwin_unpark.h"

#include "platform/kwin/kwin_window_system.h"

namespace vesk::kwin {

// Starting the window system already reads the marks and drops those of windows no longer hidden;
// the rest are moved back. Zero means nothing was brought back, absent that the start failed.
std::optional<int> unparkLeftovers(Dispatch& dispatch, const std::filesystem::path& scriptFile,
                                   const std::filesystem::path& marksFile, double timeout,
                                   std::string& error) {
    KWinWindowSystem windows(dispatch, {scriptFile, marksFile, ParkStyle::offScreen});
    windows.setTimeout(timeout);
    if (!windows.start(error)) {
        return std::nullopt;
    }
    return windows.unparkMarked();
}

} // namespace vesk::kwin
