// Renaming a damaged file aside under a name that tells when it was found.
#include "persistence/damaged_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

namespace vesk {

// Moves a damaged file to a free name beside it: keepDamaged takes the dated name from damagedName
// and uses somethingAt to step past names already taken, since rename would silently replace an
// existing file.
bool somethingAt(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::filesystem::path damagedName(const std::filesystem::path& path, double date) {
    // A date that is not finite counts as 0, because converting it to an integer would be
    // undefined; floor keeps times before 1970 in their own second.
    const auto seconds = static_cast<std::time_t>(std::isfinite(date) ? std::floor(date) : 0);
    std::tm utc{};
    char stamp[32] = "unknown";
    if (::gmtime_r(&seconds, &utc) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    }
    std::filesystem::path named = path;
    named += ".damaged-";
    named += stamp;
    return named;
}

std::optional<std::filesystem::path> keepDamaged(const std::filesystem::path& path, double date) {
    const std::filesystem::path base = damagedName(path, date);
    // Two damaged files within one second keep both.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::filesystem::path target = base;
        if (attempt > 1) {
            target += "-";
            target += std::to_string(attempt);
        }
        if (somethingAt(target)) {
            continue;
        }
        if (std::rename(path.c_str(), target.c_str()) != 0) {
            return std::nullopt;
        }
        return target;
    }
    // No system call failed on this path, so errno is set here for the caller to read.
    errno = EEXIST;
    return std::nullopt;
}

} // namespace vesk
