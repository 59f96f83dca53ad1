// UrlEvents: URLs sent to the application's URL scheme.
#pragma once

#include "platform/subscription.h"

#include <functional>
#include <optional>
#include <string>

namespace vesk {

/// The "get URL" events of the application. Main thread only.
class UrlEvents {
public:
    virtual ~UrlEvents() = default;

    /// Calls handler on the main queue with each event's direct-object parameter as a string
    /// (absent when the event carries none) for as long as the subscription lives.
    virtual Subscription onGetURL(std::function<void(std::optional<std::string> url)> handler) = 0;
};

} // namespace vesk
