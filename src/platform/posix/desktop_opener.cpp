#include "platform/posix/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::posix {

bool openWithDesktopOpener(const std::string& url) {
    // A short-lived shell starts the opener in the background and exits at once, so that no
    // child is left to reap; its status says whether an opener exists.
    const char* script = "command -v xdg-open >/dev/null 2>&1 || exit 1; "
                         "xdg-open \"$1\" >/dev/null 2>&1 </dev/null & exit 0";
    std::string shell = "/bin/sh";
    std::string dashC = "-c";
    std::string name = "vesk-open";
    std::string argument = url;
    char* argv[] = {shell.data(), dashC.data(),    const_cast<char*>(script),
                    name.data(),  argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vesk::posix
