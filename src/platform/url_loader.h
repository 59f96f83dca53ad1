// UrlLoader: the shared URL loader that fetches a document over the network.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vesk {

struct UrlRequest {
    std::string url;
    /// Seconds before the request gives up.
    double timeout = 60;
    /// Reload ignoring local cached data.
    bool ignoreCache = false;

    friend bool operator==(const UrlRequest&, const UrlRequest&) = default;
};

/// Starts requests at once. Callable from the main thread; completions run on the loader's own
/// callback queue, never on the main queue.
class UrlLoader {
public:
    virtual ~UrlLoader() = default;

    /// Fetches the request's URL and calls completion with the body, or with nothing when no
    /// data came back (no connection, timeout). The HTTP status is not looked at.
    virtual void load(const UrlRequest& request,
                      std::function<void(std::optional<std::string> data)> completion) = 0;
};

} // namespace vesk
