// InstanceLock: the exclusive lock that makes one process the instance of a user and display.
#pragma once

#include <optional>
#include <string>

namespace vesk::instance {

/// An exclusive flock on a file, held until the lock is destroyed or the process ends (the
/// kernel drops it even after SIGKILL, so a crash leaves nothing stale). The descriptor is
/// closed on exec: a child the instance starts must not keep the lock alive.
class InstanceLock {
public:
    /// The lock, or none when another process holds it or the file cannot be opened. The file
    /// then holds this process's pid.
    static std::optional<InstanceLock> tryAcquire(const std::string& path);
    /// The pid the lock file names: the holder's while the lock is held, the last holder's
    /// after; none when the file names none.
    static std::optional<int> holder(const std::string& path);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    const std::string& path() const { return path_; }

private:
    InstanceLock(int fd, std::string path);

    int fd_ = -1;
    std::string path_;
};

} // namespace vesk::instance
