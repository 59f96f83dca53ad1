// The process's identity, environment and user.
#include "platform/linux/shell/linux_process_info.h"

#include "platform/log.h"

#include <unistd.h>

// Answers questions about the running process from the version given at construction, the log
// subsystem's constant and the system's own environment and user id.
extern char** environ;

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

std::map<std::string, std::string> LinuxProcessInfo::environment() {
    std::map<std::string, std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // Only the first '=' splits, so "A=b=c" gives "A" and "b=c". An entry without one is
        // skipped, and emplace keeps the first of two entries with the same name.
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            result.emplace(std::string(text.substr(0, equals)),
                           std::string(text.substr(equals + 1)));
        }
    }
    return result;
}

std::uint32_t LinuxProcessInfo::realUserId() {
    return static_cast<std::uint32_t>(::getuid());
}

} // namespace vesk
