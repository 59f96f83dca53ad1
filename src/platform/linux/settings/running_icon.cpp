// Running applications' icons by class.
#include "platform/linux/settings/running_icon.h"

namespace vesk::qt {

// Looks through the workspace's running applications afresh on each call and returns the first
// non-null pixels for the id; entries without an icon are passed over, and no match gives a null
// image.
RunningIcon runningIcons(Workspace& workspace, const ImageSource& images) {
    return [&workspace, &images](const std::string& applicationId) {
        for (const RunningApplication& running : workspace.runningApplications()) {
            if (running.applicationId == applicationId && running.icon) {
                if (QImage pixels = images.pixels(*running.icon); !pixels.isNull()) {
                    return pixels;
                }
            }
        }
        return QImage();
    };
}

} // namespace vesk::qt
