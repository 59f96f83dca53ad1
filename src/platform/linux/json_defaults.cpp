// Preferences as a typed JSON file.
#include "platform/linux/json_defaults.h"

#include "persistence/atomic_file.h"
#include "persistence/damaged_file.h"
#include "platform/linux/preferences_json.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

void makeDirectories(const std::string& directory) {
    for (std::size_t at = 1; at <= directory.size(); ++at) {
        if (at == directory.size() || directory[at] == '/') {
            ::mkdir(directory.substr(0, at).c_str(), 0700);
        }
    }
}

} // namespace

JsonDefaults::JsonDefaults(std::string path, Log& log, double date)
    : path_(std::move(path)) {
    if (!somethingAt(path_)) {
        return;
    }
    // A regular file of bounded size only: a FIFO or a link to a device in its place must not
    // block or exhaust the program.
    constexpr std::size_t limit = std::size_t{1} << 20;
    const auto text = readFile(path_, limit);
    auto decoded = text ? decodePreferences(*text) : std::nullopt;
    if (decoded) {
        values_ = std::move(*decoded);
        return;
    }
    // The first change would replace it: what it held stays beside it for the user.
    const auto kept = keepDamaged(path_, date);
    const int why = errno;
    const std::string damaged = "preferences file " + path_ + " is damaged; defaults are used";
    log.log(logSubsystem, logcategory::app, LogLevel::error,
            kept ? damaged + ", the file is kept as " + kept->string()
                 : damaged +
                       ", the file cannot be kept aside: " + std::generic_category().message(why));
}

std::string JsonDefaults::standardPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/vesk/defaults.json";
}

Value JsonDefaults::value(std::string_view key) {
    auto it = values_.find(key);
    return it == values_.end() ? Value() : it->second;
}

void JsonDefaults::set(std::string_view key, const Value& value) {
    if (value.isAbsent()) {
        remove(key);
        return;
    }
    // Kept as it will read back, so a restart changes nothing (repaired UTF-8, holes in arrays).
    auto stored = storedPreference(value);
    if (!stored) {
        return; // not a preference kind
    }
    values_.insert_or_assign(std::string(key), std::move(*stored));
    save();
}

void JsonDefaults::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return;
    }
    values_.erase(it);
    save();
}

void JsonDefaults::save() const {
    std::string text = encodePreferences(values_);
    auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        makeDirectories(path_.substr(0, slash));
    }
    std::string temporary = path_ + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // The rename replaces the old file in one step: a reader sees the old or the new file,
    // never half of one.
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

} // namespace vesk
