// Parsing the arguments of `vesk` and its help text.
#include "platform/linux/command_line.h"

#include "app/url_command.h"
#include "platform/linux/instance/url_socket.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace vesk {

namespace {

// Turns the arguments of the command into a CommandLine and answers the kinds that need no running
// program. parseCommandLine picks the kind and puts a URL through its checks in turn, so the first
// failure decides the message; each failure becomes a usageError result rather than an exception.
// answerDirectly then prints the help, version or error and returns an exit status, or returns
// nothing so that the caller carries on.
bool hasSchemePrefix(std::string_view argument) {
    const std::string prefix = std::string(urlScheme) + "://";
    // The length test comes first because std::equal reads as many characters of the argument as
    // the prefix has.
    return argument.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), argument.begin(), [](char a, char b) {
               // Only the argument's side is lowered, so urlScheme itself has to stay lower case.
               // The cast matters because tolower is undefined for negative char values.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

/// Whether text is UTF-8: no stray or missing continuation bytes, overlong forms, surrogates
/// or code points above U+10FFFF.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length; a continuation byte in lead position
        // matches none of them and gets 0.
        const std::size_t length = lead < 0x80         ? 1
                                   : lead >> 5 == 0x6  ? 2
                                   : lead >> 4 == 0xE  ? 3
                                   : lead >> 3 == 0x1E ? 4
                                                       : 0;
        // Also catches a sequence cut off by the end of the text, before the loop below would read
        // past it.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the mask
        // 0x1F and the start value 3; adding the six low bits of A9 gives 0xE9.
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next >> 6 != 0x2) {
                return false;
            }
            point = point << 6 | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0,
        // below the 0x80 required for two bytes, and is refused as overlong.
        constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string commandList() {
    std::string list;
    // Built from the same words the parser accepts, so the error messages follow any change to
    // them.
    for (const std::string_view word : UrlCommand::words()) {
        list += list.empty() ? "" : ", ";
        list += word;
    }
    return list;
}

CommandLine usageError(std::string error) {
    CommandLine line;
    line.kind = CommandLine::Kind::usageError;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    if (arguments.empty()) {
        return line;
    }
    if (arguments.size() > 1) {
        return usageError("one argument at most");
    }
    const std::string_view argument = arguments.front();
    if (argument == "--help") {
        line.kind = CommandLine::Kind::help;
    } else if (argument == "--version") {
        line.kind = CommandLine::Kind::version;
    } else if (argument == "--unpark") {
        line.kind = CommandLine::Kind::unpark;
    } else if (hasSchemePrefix(argument)) {
        // The instance reads one line of bounded length.
        if (argument.size() + 1 > instance::maxUrlLine) {
            return usageError("the URL is too long");
        }
        // The URL travels as one line, so a line break inside it would end that line early.
        if (std::any_of(argument.begin(), argument.end(),
                        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); })) {
            return usageError("the URL holds a control character");
        }
        if (!isUtf8(argument)) {
            return usageError("the URL is not UTF-8");
        }
        // The instance ignores a URL of no command: say so here, before any hand-off.
        const auto host = urlHost(argument);
        if (!host) {
            return usageError("no command in '" + std::string(argument) + "'; the commands are " +
                              commandList());
        }
        if (!UrlCommand::fromHost(*host)) {
            return usageError("unknown command '" + *host + "'; the commands are " + commandList());
        }
        line.kind = CommandLine::Kind::url;
        // Copied as given, with the letter case of the scheme untouched.
        line.url = argument;
    } else {
        return usageError("unknown argument '" + std::string(argument) + "'");
    }
    return line;
}

// The commands are spelled out by hand here, unlike in commandList(), so a change to the command
// words has to be repeated in this text.
std::string usageText() {
    return "Usage: vesk [vesk://COMMAND | --help | --version | --unpark]\n"
           "\n"
           "Without arguments, runs Vesk, the card-deck window manager, on the X display\n"
           "named by DISPLAY (one instance per user and display).\n"
           "\n"
           "  vesk://COMMAND  sends COMMAND to the running instance, or starts one that runs\n"
           "                  it: next, prev, up, down, merge, layout, split, pause, resume,\n"
           "                  settings\n"
           "  --unpark        brings back every window a stopped Vesk left parked\n"
           "  --help          shows this text\n"
           "  --version       shows the version\n";
}

std::optional<int> answerDirectly(const CommandLine& command, std::string_view version) {
    switch (command.kind) {
    // stdio, not iostreams: the vesk command links no stream or locale set-up for these.
    case CommandLine::Kind::help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case CommandLine::Kind::version:
        // The precision bounds the output because a string_view need not end in a null character.
        std::printf("vesk %.*s\n", static_cast<int>(version.size()), version.data());
        return 0;
    case CommandLine::Kind::usageError:
        std::fprintf(stderr, "vesk: %s\n%s", command.error.c_str(), usageText().c_str());
        return 2;
    default:
        // Reached for run, url and unpark, which are left to the caller.
        return std::nullopt;
    }
}

} // namespace vesk
