// Taking and dropping the instance lock.
#include "platform/linux/instance/instance_lock.h"

#include <cstdlib>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::instance {

// Ties the instance lock to an open descriptor: whoever owns fd_ owns the flock, and closing it
// lets go. tryAcquire opens, locks and only then records the pid, which holder reads back without
// taking the lock. Moving passes the descriptor on and leaves -1, so just one object closes it.
std::optional<InstanceLock> InstanceLock::tryAcquire(const std::string& path) {
    // No O_TRUNC here: the file may belong to a running holder, whose pid must survive a failed
    // attempt.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The holder's pid, for whoever asks which process the instance is.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or "42" written over "12345" would leave a stray "45" line. A failure here
    // does not cost the lock.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return InstanceLock(fd, path);
}

std::optional<int> InstanceLock::holder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    char text[16] = {};
    // One byte less than the buffer keeps the text terminated for strtol.
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    // "4321" gives 4321; text without a leading number, 0 or a negative number gives none.
    if (end == text || pid <= 0 || pid > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(pid);
}

InstanceLock::InstanceLock(int fd, std::string path)
    : fd_(fd)
    , path_(std::move(path)) {}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is released before the other is taken over.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace vesk::instance
