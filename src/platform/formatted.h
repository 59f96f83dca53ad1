// formatted: printf-style formatting into a std::string, for log messages.
#pragma once

#include <string>

namespace vesk {

/// Formats like printf, e.g. formatted("park %u attempt %ld: %s", n, attempt, reason).
/// The compiler checks the arguments against the format.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vesk
