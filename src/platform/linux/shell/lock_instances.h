// LockInstances: the other running instance, as the instance lock tells it.
#pragma once

#include "platform/instances.h"
#include "platform/linux/instance/instance_lock.h"

#include <optional>
#include <string>

namespace vesk {

/// One instance per user and display is whoever holds the lock. The process that asks takes the
/// lock when it is free and keeps it for the rest of its life, so that from then on no other
/// instance can exist; while another process holds it, that process is the other instance.
/// Main thread.
class LockInstances final : public Instances {
public:
    /// path: the display's lock file; held: the lock when this process took it already.
    LockInstances(std::string path, std::optional<instance::InstanceLock> held);

    /// Empty once this process holds the lock; otherwise the holder's pid (0 when the file
    /// does not name it). The application id is the program's own in every call.
    std::vector<ProcessId> others(std::string_view applicationId) override;

    bool holding() const { return lock_.has_value(); }

private:
    std::string path_;
    std::optional<instance::InstanceLock> lock_;
};

} // namespace vesk
