// runningIcons: the icons of running applications for the settings view's application tiles.
#pragma once

#include "platform/linux/qt/image_table.h"
#include "platform/linux/settings/app_entry.h"
#include "platform/workspace.h"

namespace vesk::qt {

/// The icon the workspace gives a running application of a class (the strip's icon of its
/// windows) in the pixels `images` holds for it; null when none of that class runs. Both must
/// outlive the result.
RunningIcon runningIcons(Workspace& workspace, const ImageSource& images);

} // namespace vesk::qt
