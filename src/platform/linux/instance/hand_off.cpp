// The URL hand-off: send, else lock, else wait for a starting instance.
#include "platform/linux/instance/hand_off.h"

#include "platform/linux/instance/url_socket.h"

namespace vesk::instance {

InstancePaths instancePaths(const std::string& runtimeDirectory, const std::string& key) {
    return {runtimeDirectory + "/" + key + ".lock", runtimeDirectory + "/" + key + ".socket"};
}

HandOff handOff(const InstancePaths& paths, std::string_view url, int attempts,
                const std::function<void()>& pause) {
    HandOff result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            pause();
        }
        if (sendUrl(paths.socket, url)) {
            result.handedOver = true;
            return result;
        }
        // Nobody listens: either no instance runs (its socket, if any, is stale) or one is
        // starting and has the lock but no socket yet.
        result.lock = InstanceLock::tryAcquire(paths.lock);
        if (result.lock) {
            return result;
        }
    }
    return result;
}

} // namespace vesk::instance
