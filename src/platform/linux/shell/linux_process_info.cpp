// The process's identity.
#include "platform/linux/shell/linux_process_info.h"

#include "platform/log.h"

namespace vesk {

// Answers with the log subsystem's name as application id and the constructor's version string, so
// both optionals always hold a value.
LinuxProcessInfo::LinuxProcessInfo(std::string version)
    : version_(std::move(version)) {}

std::optional<std::string> LinuxProcessInfo::applicationId() {
    return std::string(logSubsystem);
}

std::optional<std::string> LinuxProcessInfo::version() {
    return version_;
}

} // namespace vesk
