// Log lines on standard error.
#include "platform/linux/stderr_log.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace vesk {

namespace {

// Builds each message into one complete line first and then writes it to the descriptor under a
// lock. A level that matches no case is labelled "notice".
std::string_view levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "notice";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    return "notice";
}

} // namespace

StderrLog::StderrLog(int fd)
    : fd_(fd) {}

void StderrLog::log(std::string_view subsystem, std::string_view category, LogLevel level,
                    std::string_view message) {
    if (auto end = message.find_first_of("\r\n"); end != std::string_view::npos) {
        message = message.substr(0, end);
    }
    std::string line;
    // The 16 covers the punctuation, the line break and the level: 12 characters with "notice".
    line.reserve(subsystem.size() + category.size() + message.size() + 16);
    line.append(subsystem).append("[").append(category).append("] ");
    line.append(levelName(level)).append(": ").append(message).append("\n");
    // Held across the whole loop, since a short write needs another round and a second thread's
    // line could otherwise land in between.
    std::lock_guard lock(lock_);
    std::size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero also ends the loop, which would otherwise spin without progress.
        if (n <= 0) {
            break; // write errors are ignored
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace vesk
