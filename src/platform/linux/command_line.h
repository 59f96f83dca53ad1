// CommandLine: what the arguments of `vesk` ask for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

/// The URL scheme whose host carries a command ("vesk://next").
inline constexpr std::string_view urlScheme = "vesk";

struct CommandLine {
    enum class Kind { run, url, help, version, unpark, usageError };
    Kind kind = Kind::run;
    /// The URL of Kind::url, as given.
    std::string url;
    /// What is wrong with the arguments of Kind::usageError.
    std::string error;
};

/// No arguments run the program; one `vesk://…` argument is a URL command (the scheme in any
/// letter case) when it is UTF-8 and its host is a command's word; `--help`, `--version` and
/// `--unpark` alone are those commands; anything else, a second argument or a URL of no
/// command included, is a usage error.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);

/// The text of --help, ending with a line break.
std::string usageText();

/// Answers --help and --version on standard output and a usage error on standard error;
/// the exit status then (0, 0, 2), none for the commands that run something.
std::optional<int> answerDirectly(const CommandLine& command, std::string_view version);

} // namespace vesk
