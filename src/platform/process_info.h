// ProcessInfo: what the process knows about itself: its application id and version.
#pragma once

#include <optional>
#include <string>

namespace vesk {

/// The running process. Any thread.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    /// The program's application id; absent when the program runs without an identity.
    virtual std::optional<std::string> applicationId() = 0;
    /// The program's version ("1.2.3"); absent when it was built without one.
    virtual std::optional<std::string> version() = 0;
};

} // namespace vesk
