// LinuxProcessInfo: the program's own identity on Linux.
#pragma once

#include "platform/process_info.h"

#include <string>

namespace vesk {

/// The installed program always has the same identity: application id "com.halvorin.vesk" and
/// the version it was built with.
class LinuxProcessInfo final : public ProcessInfo {
public:
    explicit LinuxProcessInfo(std::string version);

    std::optional<std::string> applicationId() override;
    std::optional<std::string> version() override;

private:
    std::string version_;
};

} // namespace vesk
