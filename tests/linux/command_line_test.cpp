// The arguments of `vesk`: what each asks for, and what is a usage error.
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Kind = CommandLine::Kind;

TEST(CommandLine, EachArgumentFormHasItsCommand) {
    // The scheme's 7 characters and 504 more make 511, the longest URL the parser takes; tooLong
    // has 512 and must be refused.
    const std::string longest = "vesk://" + std::string(504, 'x');
    const std::string tooLong = longest + "x";
    const struct {
        // The arguments are views, so the two long strings are declared before the table and
        // outlive it.
        std::vector<std::string_view> arguments;
        Kind kind;
        std::string url;
    } cases[] = {
        {{}, Kind::run, ""},
        {{"--help"}, Kind::help, ""},
        {{"--version"}, Kind::version, ""},
        {{"--unpark"}, Kind::unpark, ""},
        {{"vesk://next"}, Kind::url, "vesk://next"},
        {{"VESK://Next/x?y"}, Kind::url, "VESK://Next/x?y"},
        {{"vesk://"}, Kind::url, "vesk://"},
        {{longest}, Kind::url, longest},
        // Errors.
        {{"--help", "--version"}, Kind::usageError, ""},
        {{"vesk://next", "vesk://prev"}, Kind::usageError, ""},
        {{"-h"}, Kind::usageError, ""},
        {{"next"}, Kind::usageError, ""},
        {{"vesk:next"}, Kind::usageError, ""},
        {{"https://next"}, Kind::usageError, ""},
        {{""}, Kind::usageError, ""},
        {{"vesk://next\nvesk://prev"}, Kind::usageError, ""},
        {{tooLong}, Kind::usageError, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
        EXPECT_EQ(line.kind, c.kind) << shown;
        EXPECT_EQ(line.url, c.url) << shown;
        // An error text must come with a usage error and with no other kind.
        EXPECT_EQ(line.error.empty(), c.kind != Kind::usageError) << shown;
    }
}

TEST(CommandLine, TheHelpNamesEveryCommandAndOption) {
    const std::string text = usageText();
    // Each word is looked for as a substring anywhere, so the help may be reordered or reworded
    // without breaking this.
    for (const char* word : {"next", "prev", "up", "down", "merge", "layout", "split", "pause",
                             "resume", "settings", "--help", "--version", "--unpark", "vesk://"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    // The final newline keeps a shell's prompt off the last line of the help.
    EXPECT_EQ(text.back(), '\n');
}

} // namespace
} // namespace vesk
