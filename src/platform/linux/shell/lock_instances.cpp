// Asking the lock whether another instance runs.
#include "platform/linux/shell/lock_instances.h"

namespace vesk {

// Each query first retries the lock unless it is already held, so a process that once found
// another instance can take over after that one releases it.
LockInstances::LockInstances(std::string path, std::optional<instance::InstanceLock> held)
    : path_(std::move(path))
    , lock_(std::move(held)) {}

std::vector<ProcessId> LockInstances::others(std::string_view) {
    if (!lock_) {
        lock_ = instance::InstanceLock::tryAcquire(path_);
    }
    if (lock_) {
        return {};
    }
    return {instance::InstanceLock::holder(path_).value_or(0)};
}

} // namespace vesk
