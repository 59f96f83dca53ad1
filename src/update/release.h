// Release: a newer version announced by the version feed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// The feed's document: the release's version and the page it is downloaded from.
struct Release {
    std::string version;
    /// An absolute https URL.
    std::string url;

    /// Decodes a feed document: a JSON object with the string members "version" and "url"
    /// (others ignored). None when the text is not such an object, or when "url" is not an
    /// absolute https URL with a host: the program opens it, so nothing else is accepted.
    static std::optional<Release> decode(std::string_view text);

    friend bool operator==(const Release&, const Release&) = default;
};

/// True for an absolute URL with the https scheme (any case) and a non-empty host.
bool isHttpsURL(std::string_view url);

std::ostream& operator<<(std::ostream& out, const Release& release);

} // namespace vesk
