// The user's private runtime directory: where an instance keeps its lock and command socket.
#pragma once

#include <string>

#include <sys/types.h>

namespace vesk::instance {

/// Where the runtime files live, or why no safe place was found.
struct RuntimeDirectory {
    /// $XDG_RUNTIME_DIR, or the user-only fallback under the temporary directory when it is
    /// unset, relative or not a directory.
    std::string base;
    /// base + "/vesk"; empty when it cannot be trusted, and then `problem` says why.
    std::string path;
    std::string problem;
    /// Whether base is the fallback (the environment names no usable runtime directory).
    bool fallback = false;

    bool usable() const { return !path.empty(); }
};

/// Finds the runtime directory of uid, making what is missing with mode 0700. xdgRuntimeDir is
/// the environment's value (null when unset), temporary the system's temporary directory.
/// Every directory made or found here (the fallback base and "vesk") must be a real directory,
/// owned by uid, with mode 0700 exactly: another user could otherwise read or plant the
/// socket, so one that is not is refused, never repaired.
RuntimeDirectory runtimeDirectory(const char* xdgRuntimeDir, uid_t uid,
                                  const std::string& temporary = "/tmp");

/// Makes path with mode 0700 unless something is there; then true iff it is a directory (not
/// a symbolic link) owned by uid with mode 0700. When false, why says what is wrong.
bool userOnlyDirectory(const std::string& path, uid_t uid, std::string& why);

} // namespace vesk::instance
