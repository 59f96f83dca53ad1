// LinuxProcessInfo: the program's own identity, environment and user on Linux.
#pragma once

#include "platform/process_info.h"

#include <string>

namespace vesk {

/// The installed program always has the identity of its bundle: identifier
/// "com.halvorin.vesk" and its version as "CFBundleShortVersionString".
class LinuxProcessInfo final : public ProcessInfo {
public:
    explicit LinuxProcessInfo(std::string version);

    std::optional<std::string> bundleIdentifier() override;
    Value bundleInfo(std::string_view key) override;
    std::map<std::string, std::string> environment() override;
    std::uint32_t realUserId() override;

private:
    std::string version_;
};

} // namespace vesk
