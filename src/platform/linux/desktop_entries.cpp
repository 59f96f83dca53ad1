// Reading the [Desktop Entry] group of .desktop files for a class's icon.
#include "platform/linux/desktop_entries.h"

#include "persistence/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace vesk {

namespace {

// An entry is a few kilobytes; anything larger is not one.
constexpr std::size_t entryLimit = 256 * 1024;

// Finds the icon name for a window class by scanning .desktop files. xdgDataDirectories builds the
// ordered list of places, and desktopEntryIcon walks it, parsing each candidate with readEntry
// into the two values it compares. The order of the list decides between directories, and within
// one directory a class match beats a file name match.
struct Entry {
    std::string icon;
    std::string wmClass;
};

// Absent only when readFile gives no text. A file without the main group yields an entry with both
// strings empty, and of repeated keys the last one counts.
std::optional<Entry> readEntry(const std::filesystem::path& path) {
    auto text = readFile(path, entryLimit);
    if (!text) {
        return std::nullopt;
    }
    Entry entry;
    bool inMain = false;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // With a carriage return left on, the group header would not compare equal and the icon
        // name would end in it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with('[')) {
            // Other groups, such as those of desktop actions, can have an Icon key of their own,
            // which must not replace the main one.
            inMain = line == "[Desktop Entry]";
        } else if (inMain && line.starts_with("Icon=")) {
            entry.icon = line.substr(5);
        } else if (inMain && line.starts_with("StartupWMClass=")) {
            entry.wmClass = line.substr(15);
        }
    }
    return entry;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<std::string> xdgDataDirectories() {
    std::vector<std::string> dirs;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && home[0] == '/') {
        dirs.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user != nullptr && user[0] == '/') {
        // Also reached when XDG_DATA_HOME is set but relative.
        dirs.push_back(std::string(user) + "/.local/share");
    }
    const char* system = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(system != nullptr && system[0] != '\0' ? system
                                                                   : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(list, dir, ':');) {
        // Drops relative items and the empty ones that a doubled colon leaves.
        if (!dir.empty() && dir[0] == '/') {
            dirs.push_back(dir);
        }
    }
    return dirs;
}

std::optional<std::string> desktopEntryIcon(const std::string& windowClass,
                                            const std::vector<std::string>& dataDirectories) {
    if (windowClass.empty()) {
        return std::nullopt;
    }
    const std::string named = lower(windowClass) + ".desktop";
    for (const std::string& dir : dataDirectories) {
        std::error_code error;
        // A directory that is missing or can't be opened sets error instead of throwing; the loop
        // is then skipped and the next directory is tried.
        std::filesystem::directory_iterator it(std::filesystem::path(dir) / "applications", error);
        // Held back until the whole directory is read, because files come in no set order and a
        // class match may still follow.
        std::optional<std::string> byName;
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop") {
                continue;
            }
            auto entry = readEntry(path);
            // An entry without an icon is passed over, so it does not hide a usable one in a later
            // directory.
            if (!entry || entry->icon.empty()) {
                continue;
            }
            if (entry->wmClass == windowClass) {
                return entry->icon;
            }
            if (lower(path.filename().string()) == named) {
                byName = entry->icon;
            }
        }
        if (byName) {
            return byName;
        }
    }
    return std::nullopt;
}

} // namespace vesk
