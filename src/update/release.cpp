// Decoding the version feed; nothing here throws.
#include "update/release.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>

namespace vesk {

// Lets a feed document through only as a whole: decode parses the text, requires both string
// members and passes the URL through isHttpsURL before it hands out a Release. The URL test works
// on the text alone, by scheme, host and forbidden characters.
bool isHttpsURL(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        return false;
    }
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.front() == '@') {
        return false;
    }
    // No spaces or control characters anywhere: such text is no URL.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::optional<Release> Release::decode(std::string_view text) {
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    const auto version = document.find("version");
    const auto url = document.find("url");
    if (version == document.end() || url == document.end() || !version->is_string() ||
        !url->is_string()) {
        return std::nullopt;
    }
    Release release{version->get<std::string>(), url->get<std::string>()};
    if (!isHttpsURL(release.url)) {
        return std::nullopt;
    }
    return release;
}

std::ostream& operator<<(std::ostream& out, const Release& release) {
    return out << release.version << " at " << release.url;
}

} // namespace vesk
