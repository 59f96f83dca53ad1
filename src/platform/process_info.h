// ProcessInfo: what the process knows about itself: bundle, environment, user.
#pragma once

#include "platform/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// The running process. Any thread.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    /// The main bundle's identifier; absent when the program runs outside a bundle.
    virtual std::optional<std::string> bundleIdentifier() = 0;
    /// An entry of the main bundle's information ("CFBundleShortVersionString"); absent when
    /// there is none.
    virtual Value bundleInfo(std::string_view key) = 0;
    /// The process environment.
    virtual std::map<std::string, std::string> environment() = 0;
    /// The real user id (getuid).
    virtual std::uint32_t realUserId() = 0;
};

} // namespace vesk
