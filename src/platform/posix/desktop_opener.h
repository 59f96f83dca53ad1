// Opening a URL with the desktop's opener (xdg-open), shared by the backends of Linux desktops.
#pragma once

#include <string>

namespace vesk::posix {

/// Starts xdg-open on url in the background, leaving no child to reap; false where no opener
/// exists or the shell cannot be started.
bool openWithDesktopOpener(const std::string& url);

} // namespace vesk::posix
