// The arguments of `vesk`: what each asks for, and what is a usage error.
#include "app/url_command.h"
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Kind = CommandLine::Kind;

// Runs each row through parseCommandLine and compares the kind, the URL and whether an error text
// is set. A URL has to come back byte for byte, capitals and escapes included; in the rows of any
// other kind the expected URL is empty.
TEST(CommandLine, EachArgumentFormHasItsCommand) {
    // The prefix has 12 characters, so with 499 more the URL is 511 long and still accepted; one
    // more makes 512, which is refused.
    const std::string longest = "vesk://next/" + std::string(499, 'x');
    const std::string tooLong = longest + "x";
    const struct {
        // The arguments are views, and two rows point into the strings above, so those strings
        // have to live as long as the table.
        std::vector<std::string_view> arguments;
        Kind kind;
        std::string url;
    } cases[] = {
        {{}, Kind::run, ""},
        {{"--help"}, Kind::help, ""},
        {{"--version"}, Kind::version, ""},
        {{"--unpark"}, Kind::unpark, ""},
        {{"vesk://next"}, Kind::url, "vesk://next"},
        {{"VESK://next/x?y#z"}, Kind::url, "VESK://next/x?y#z"},
        {{"vesk://me@merge:1/"}, Kind::url, "vesk://me@merge:1/"},
        {{"vesk://settings/%FF/\xc3\xbc"}, Kind::url, "vesk://settings/%FF/\xc3\xbc"},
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
        // A URL whose host is no command, compared exactly, would do nothing.
        {{"vesk://"}, Kind::usageError, ""},
        {{"vesk:///next"}, Kind::usageError, ""},
        {{"vesk://nonexistent"}, Kind::usageError, ""},
        {{"vesk://Next"}, Kind::usageError, ""},
        {{"vesk://next now"}, Kind::usageError, ""},
        // Not UTF-8: a stray byte, a cut sequence, an overlong form, a surrogate.
        {{"vesk://\xff"}, Kind::usageError, ""},
        {{"vesk://next/\xc3"}, Kind::usageError, ""},
        {{"vesk://next/\xc0\xaf"}, Kind::usageError, ""},
        {{"vesk://next/\xed\xa0\x80"}, Kind::usageError, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        // The first row has no arguments, so there is no element 0 to name it by.
        const std::string shown = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
        EXPECT_EQ(line.kind, c.kind) << shown;
        EXPECT_EQ(line.url, c.url) << shown;
        // Checked both ways: a usage error must carry a text, and anything else must carry none.
        EXPECT_EQ(line.error.empty(), c.kind != Kind::usageError) << shown;
    }
    // Ties the parser to the command list: a word added to UrlCommand that the parser refuses as a
    // bare URL fails here.
    for (const std::string_view word : UrlCommand::words()) {
        const std::string url = "vesk://" + std::string(word);
        EXPECT_EQ(parseCommandLine({url}).kind, Kind::url) << url;
    }
}

// Looks for a fragment of the error rather than its whole text, so the wording around it may
// change.
TEST(CommandLine, ABadUrlSaysWhatIsWrongAndWhichCommandsThereAre) {
    const struct {
        const char* url;
        const char* says;
        bool namesTheCommands;
    } cases[] = {
        {"vesk://nonexistent", "unknown command 'nonexistent'", true},
        {"vesk://", "no command in 'vesk://'", true},
        {"vesk://next\xff", "not UTF-8", false},
    };
    for (const auto& c : cases) {
        const std::string error = parseCommandLine({c.url}).error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // An unknown or absent command must be answered with the full list of words, the encoding
        // error with none of them. As the bad URL there contains "next", an error quoting even its
        // readable part would fail if that is one of the words.
        for (const std::string_view word : UrlCommand::words()) {
            EXPECT_EQ(error.find(word) != std::string::npos, c.namesTheCommands)
                << error << ": " << word;
        }
        EXPECT_EQ(error.find('\xff'), std::string::npos) << "the bytes are not repeated";
    }
}

// The words come from UrlCommand itself, so a command added there without appearing in the help
// fails this test.
TEST(CommandLine, TheHelpNamesEveryCommandAndOption) {
    const std::string text = usageText();
    for (const char* word : {"--help", "--version", "--unpark", "vesk://"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    for (const std::string_view word : UrlCommand::words()) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(text.back(), '\n');
}

} // namespace
} // namespace vesk
