// URL commands: the host of a URL sent to the program's scheme names a command.
#pragma once

#include "settings/card_command.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk {

/// What a URL asks for: one of the five card commands, or a command of its own.
struct UrlCommand {
    enum class Own : std::uint8_t { next, prev, pause, resume, settings };
    std::variant<CardCommand, Own> command;

    /// The command whose word is host exactly ("next", "merge", ...); none for anything else.
    static std::optional<UrlCommand> fromHost(std::string_view host);
    /// Every word: next, prev, pause, resume, settings, then the card commands'.
    static std::vector<std::string_view> words();

    friend bool operator==(const UrlCommand&, const UrlCommand&) = default;
};

/// The host of an absolute URL ("scheme://host/path?query#fragment", user and port dropped);
/// none when the text is no such URL or its host is empty.
std::optional<std::string> urlHost(std::string_view url);

} // namespace vesk
