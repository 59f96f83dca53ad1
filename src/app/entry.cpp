// The single-instance wait and the start of the application.
#include "app/entry.h"

#include "app/app_delegate.h"

namespace vesk {

int runProcess(const ShellPlatform& shell, const InputServices& input, GroupStore store) {
    if (const std::optional<std::string> applicationId = shell.processInfo.applicationId()) {
        // A sum of steps, compared as such: the fifteenth brings it just above the limit.
        double waited = 0;
        while (!shell.instances.others(*applicationId).empty() && waited < instanceWaitLimit) {
            shell.application.runLoopFor(instanceWaitStep);
            waited += instanceWaitStep;
        }
        if (!shell.instances.others(*applicationId).empty()) {
            shell.application.exit(0);
            return 0;
        }
    }
    AppDelegate delegate(shell, input, std::move(store));
    shell.application.setDelegate(&delegate);
    shell.application.setActivationPolicy(ActivationPolicy::accessory);
    shell.application.run();
    shell.application.setDelegate(nullptr);
    return 0;
}

} // namespace vesk
