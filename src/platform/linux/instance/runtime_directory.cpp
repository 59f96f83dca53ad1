// Finding, making and checking the user-only runtime directory.
#include "platform/linux/instance/runtime_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace vesk::instance {

namespace {

// Picks a base directory for the runtime files and vets the "vesk" directory inside it.
// runtimeDirectory uses the environment's directory or falls back to one under the temporary
// directory, which userOnlyDirectory must accept first. The path is set only after the last check
// passes; until then it stays empty and the reason goes into problem.
bool isDirectory(const std::string& path) {
    struct stat facts {};
    // stat follows symbolic links, so a link to a directory counts here, unlike in
    // userOnlyDirectory.
    return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

bool userOnlyDirectory(const std::string& path, uid_t uid, std::string& why) {
    // Something already there is no error yet: it has to pass the same checks as a new directory.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat facts {};
    // lstat: a symbolic link planted in a shared directory must not lead elsewhere.
    if (::lstat(path.c_str(), &facts) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(facts.st_mode)) {
        why = path + " is not a directory";
        return false;
    }
    if (facts.st_uid != uid) {
        why = path + " belongs to user " + std::to_string(facts.st_uid) + ", not " +
              std::to_string(uid);
        return false;
    }
    // The mask includes the setuid, setgid and sticky bits, so 01700 is refused just like 0755.
    if ((facts.st_mode & 07777) != 0700) {
        why = path + " has mode " + octal(facts.st_mode) + ", not 0700";
        return false;
    }
    return true;
}

RuntimeDirectory runtimeDirectory(const char* xdgRuntimeDir, uid_t uid,
                                  const std::string& temporary) {
    RuntimeDirectory result;
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/' && isDirectory(xdgRuntimeDir)) {
        result.base = xdgRuntimeDir;
    } else {
        result.fallback = true;
        // For uid 1000 and "/tmp" the base is "/tmp/vesk-1000" and the final path
        // "/tmp/vesk-1000/vesk".
        result.base = temporary + "/vesk-" + std::to_string(uid);
        if (!userOnlyDirectory(result.base, uid, result.problem)) {
            return result;
        }
    }
    const std::string path = result.base + "/vesk";
    if (userOnlyDirectory(path, uid, result.problem)) {
        result.path = path;
    }
    return result;
}

} // namespace vesk::instance
