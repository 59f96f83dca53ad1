// Parsing the arguments of `vesk` and its help text.
#include "platform/linux/command_line.h"

#include "platform/linux/instance/url_socket.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace vesk {

namespace {

// Sorts the program's arguments into one CommandLine and answers the kinds that need nothing to
// run. parseCommandLine accepts at most one argument, and each refusal goes through usageError,
// which sets the kind and its message together. answerDirectly takes that result next: it prints
// and gives an exit status, or gives none, and then the caller has to carry out the command.
bool hasSchemePrefix(std::string_view argument) {
    const std::string prefix = std::string(urlScheme) + "://";
    // The length test must come first: std::equal reads as many characters from the argument as
    // the prefix has.
    return argument.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), argument.begin(), [](char a, char b) {
               // Only the argument's side is lowered, so urlScheme itself has to stay lower case.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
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
            // The size test adds one to the URL's length, so a URL of exactly maxUrlLine
            // characters is refused and one a character shorter passes.
            return usageError("the URL is too long");
        }
        // A line break inside the URL would end the instance's line early.
        if (std::any_of(argument.begin(), argument.end(),
                        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); })) {
            return usageError("the URL holds a control character");
        }
        line.kind = CommandLine::Kind::url;
        line.url = argument;
    } else {
        return usageError("unknown argument '" + std::string(argument) + "'");
    }
    return line;
}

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
    case CommandLine::Kind::help:
        std::cout << usageText();
        return 0;
    case CommandLine::Kind::version:
        std::cout << "vesk " << version << "\n";
        return 0;
    case CommandLine::Kind::usageError:
        std::cerr << "vesk: " << command.error << "\n" << usageText();
        return 2;
    default:
        // run, url and unpark end here.
        return std::nullopt;
    }
}

} // namespace vesk
