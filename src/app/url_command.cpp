// Parsing a URL down to its host, and the table of URL words.
#include "app/url_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vesk {
namespace {

// The cast keeps a char with a negative value within the range std::isalnum accepts; without it,
// non-ASCII bytes would be undefined behaviour.
bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

constexpr std::array<std::pair<std::string_view, UrlCommand::Own>, 5> ownWords{{
    {"next", UrlCommand::Own::next},
    {"prev", UrlCommand::Own::prev},
    {"pause", UrlCommand::Own::pause},
    {"resume", UrlCommand::Own::resume},
    {"settings", UrlCommand::Own::settings},
}};

} // namespace

std::optional<std::string> urlHost(std::string_view url) {
    // No spaces or control characters: such text does not parse as a URL.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7F;
        })) {
        return std::nullopt;
    }
    const std::size_t colon = url.find(':');
    // An empty text has no colon and stops at the first test, so front() is only reached with at
    // least one character.
    if (colon == std::string_view::npos || colon == 0 ||
        std::isalpha(static_cast<unsigned char>(url.front())) == 0 ||
        !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon),
                     isSchemeCharacter)) {
        return std::nullopt;
    }
    const std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        return std::nullopt;
    }
    std::string_view authority = rest.substr(2);
    // The path, query and fragment go first, so that an '@' or ':' inside them is not taken for a
    // user or port separator.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority.substr(0, authority.find(':'));
    if (host.empty()) {
        return std::nullopt;
    }
    return std::string(host);
}

std::optional<UrlCommand> UrlCommand::fromHost(std::string_view host) {
    // The own words are tried before the card commands and the comparison is case-sensitive, so
    // "Next" matches none of them.
    for (const auto& [word, own] : ownWords) {
        if (host == word) {
            return UrlCommand{own};
        }
    }
    if (const auto command = CardCommand::fromRawValue(host)) {
        return UrlCommand{*command};
    }
    return std::nullopt;
}

std::vector<std::string_view> UrlCommand::words() {
    std::vector<std::string_view> all;
    for (const auto& [word, own] : ownWords) {
        all.push_back(word);
    }
    for (const CardCommand command : CardCommand::allCases()) {
        all.push_back(command.rawValue());
    }
    return all;
}

} // namespace vesk
