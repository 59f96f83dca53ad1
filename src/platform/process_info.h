// ProcessInfo: what the process knows about itself: its bundle.
#pragma once

#include "platform/value.h"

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
};

} // namespace vesk
