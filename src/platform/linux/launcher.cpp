// vesk: the command a user and the desktop run. It answers --help, --version, usage errors
// and URL commands for a running instance itself, without the toolkit's libraries, so a
// command costs little more than a process start; everything else is the program's
// (vesk-program beside it, or in libexec/vesk when installed), which it becomes by exec.
#include "platform/linux/command_line.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/linux/session_backend.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <unistd.h>

namespace {

/// Whether the running instance of this user and session took the URL.
bool handedOver(const std::string& url) {
    const std::string key = vesk::currentSessionKind().instanceKey;
    if (key.empty()) {
        return false;
    }
    const auto directory =
        vesk::instance::runtimeDirectory(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    return directory.usable() &&
           vesk::instance::sendUrl(vesk::instance::instancePaths(directory.path, key).socket, url);
}

std::filesystem::path program() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto here = error ? std::filesystem::path(".") : self.parent_path();
    for (const auto& candidate :
         {here / "vesk-program", here / ".." / "libexec" / "vesk" / "vesk-program"}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return here / "vesk-program";
}

} // namespace

int main(int argc, char** argv) {
    using vesk::CommandLine;
    const CommandLine command =
        vesk::parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    if (const auto status = vesk::answerDirectly(command, VESK_VERSION)) {
        return *status;
    }
    // Where no instance listens, the program becomes it (or waits for one starting).
    if (command.kind == CommandLine::Kind::url && handedOver(command.url)) {
        return 0;
    }
    const auto path = program();
    ::execv(path.c_str(), argv);
    std::cerr << "vesk: cannot run " << path.string() << ": " << std::strerror(errno) << "\n";
    return 1;
}
