// vesk: the command a user and the desktop run. It answers --help, --version, usage errors
// and URL commands for a running instance itself, without the toolkit's libraries, iostreams
// or std::filesystem (linked statically, it then starts like a C program), so a command costs
// little more than a process start; everything else is the program's (vesk-program beside
// it, or in libexec/vesk when installed), which it becomes by exec.
#include "platform/linux/command_line.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"
#include "platform/linux/session_backend.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

/// The folder of this executable without its last slash ("" for the root, "." when the kernel
/// does not say).
std::string folder() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof self) {
        return ".";
    }
    const std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string program() {
    const std::string here = folder();
    for (const std::string& candidate :
         {here + "/vesk-program", here + "/../libexec/vesk/vesk-program"}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return here + "/vesk-program";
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
    std::fprintf(stderr, "vesk: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}
