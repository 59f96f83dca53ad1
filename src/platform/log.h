// Log: the platform's unified log, one line per call.
#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

/// Levels of the unified log; `notice` is the platform's default level.
enum class LogLevel : std::uint8_t { debug, info, notice, error, fault };

/// The log subsystem of every line the program writes (its application id).
inline constexpr std::string_view logSubsystem = "com.halvorin.vesk";

namespace logcategory {
inline constexpr std::string_view app = "app";
inline constexpr std::string_view deck = "deck";
inline constexpr std::string_view windows = "windows";
inline constexpr std::string_view threeFinger = "three-finger";
} // namespace logcategory

/// Writes log lines. message is already formatted (see `formatted`). Callable from any thread.
class Log {
public:
    virtual ~Log() = default;

    virtual void log(std::string_view subsystem, std::string_view category, LogLevel level,
                     std::string_view message) = 0;
};

} // namespace vesk
