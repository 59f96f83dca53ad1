// LinuxProcessInfo: the program's own identity on Linux.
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

private:
    std::string version_;
};

} // namespace vesk
