// Handing a URL to the running instance, or becoming the instance that will handle it.
#pragma once

#include "platform/linux/instance/instance_lock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::instance {

/// The files of one display's instance inside the runtime directory.
struct InstancePaths {
    std::string lock;
    std::string socket;
};

/// The lock and socket of the instance for the display named by key (see displayKey).
InstancePaths instancePaths(const std::string& runtimeDirectory, const std::string& key);

/// How a hand-off ended: the running instance took the URL, or this process holds the lock
/// now and must handle the URL itself; neither when an instance holds the lock but never
/// listened within the attempts (it is starting or hung).
struct HandOff {
    bool handedOver = false;
    std::optional<InstanceLock> lock;
};

/// Sends url to the instance's socket; when nobody listens, takes the lock; when another
/// process holds it without listening yet, pauses and tries again, attempts times in all.
HandOff handOff(const InstancePaths& paths, std::string_view url, int attempts,
                const std::function<void()>& pause);

} // namespace vesk::instance
