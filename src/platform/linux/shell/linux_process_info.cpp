// The process's identity.
#include "platform/linux/shell/linux_process_info.h"

#include "platform/log.h"

namespace vesk {

LinuxProcessInfo::LinuxProcessInfo(std::string version)
    : version_(std::move(version)) {}

std::optional<std::string> LinuxProcessInfo::bundleIdentifier() {
    return std::string(logSubsystem);
}

Value LinuxProcessInfo::bundleInfo(std::string_view key) {
    if (key == "CFBundleShortVersionString") {
        return Value(version_);
    }
    return {};
}

} // namespace vesk
