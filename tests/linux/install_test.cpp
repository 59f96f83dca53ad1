// `cmake --install` into a fresh prefix: the program, its desktop entry (the URL scheme's
// handler), the systemd user unit and the icon, each naming the installed binary.
#include "linux/program_run.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesk {
namespace {

// A file that cannot be opened gives an empty string, so the checks on its lines fail with an
// empty text in the message.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares whole lines, so a key that merely ends in the wanted text, a trailing space or a
// carriage return does not count as a match.
bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

TEST(Install, PutsTheProgramItsDesktopEntryUserUnitAndIconUnderThePrefix) {
    TempDirectory prefix;
    std::string out;
    std::string err;
    ASSERT_EQ(test::runToEnd(
                  {CMAKE_COMMAND, "--install", VESK_BUILD_DIR, "--prefix", prefix.path().string()},
                  {}, std::chrono::seconds(60), &out, &err),
              0)
        << out << err;
    const auto root = prefix.path();
    const auto binary = root / "bin" / "vesk";
    const auto program = root / "libexec" / "vesk" / "vesk-program";
    const auto desktop = root / "share" / "applications" / "com.halvorin.vesk.desktop";
    const auto unit = root / "share" / "systemd" / "user" / "com.halvorin.vesk.service";
    const auto icon =
        root / "share" / "icons" / "hicolor" / "scalable" / "apps" / "com.halvorin.vesk.svg";
    for (const auto& file : {binary, program, desktop, unit, icon}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
    struct stat facts {};
    ASSERT_EQ(::stat(binary.c_str(), &facts), 0);
    EXPECT_TRUE(facts.st_mode & S_IXUSR);
    EXPECT_EQ(test::runToEnd({binary.string(), "--version"}), 0);
    // The installed command finds the installed program: without a display it is the program
    // that says there is none.
    std::string said;
    EXPECT_EQ(test::runToEnd({binary.string(), "--unpark"}, {{"DISPLAY", ":96"}},
                             std::chrono::seconds(30), nullptr, &said),
              1);
    EXPECT_EQ(said.find("cannot run"), std::string::npos) << said;

    const std::string entry = contents(desktop);
    for (const std::string& line : std::vector<std::string>{
             std::string("MimeType=x-scheme-handler/vesk;"), "Exec=" + binary.string() + " %u",
             "Icon=com.halvorin.vesk", "Type=Application"}) {
        EXPECT_TRUE(hasLine(entry, line)) << line << "\n" << entry;
    }
    std::string complaints;
    EXPECT_EQ(test::runToEnd({"desktop-file-validate", desktop.string()}, {},
                             std::chrono::seconds(30), &complaints, &complaints),
              0)
        << complaints;
    EXPECT_EQ(complaints, "");

    const std::string service = contents(unit);
    for (const std::string& line : std::vector<std::string>{
             std::string("Environment=VESK_UNIT=%n"), "Restart=on-failure",
             "ExecStart=" + binary.string(), "ExecStopPost=" + binary.string() + " --unpark",
             "EnvironmentFile=%E/vesk/agent.env"}) {
        EXPECT_TRUE(hasLine(service, line)) << line << "\n" << service;
    }
    // systemd's own check of the unit, where systemd is installed.
    if (std::filesystem::exists("/usr/bin/systemd-analyze")) {
        TempDirectory runtime;
        ::chmod(runtime.path().c_str(), 0700);
        std::string said;
        EXPECT_EQ(test::runToEnd({"/usr/bin/systemd-analyze", "verify", "--user", unit.string()},
                                 {{"XDG_RUNTIME_DIR", runtime.path().string()}},
                                 std::chrono::seconds(30), &said, &said),
                  0)
            << said;
        EXPECT_EQ(said, "");
    }
    EXPECT_NE(contents(icon).find("<svg"), std::string::npos);
}

} // namespace
} // namespace vesk
