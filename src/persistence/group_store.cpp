// The groups file's location, and saving and loading it through the JSON form.
#include "persistence/group_store.h"

#include "persistence/atomic_file.h"
#include "persistence/groups_json.h"

#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace vesk {

// Picks the path of the groups file once, at construction, then saves and loads through the JSON
// functions and the file helpers. When no home directory is found the path stays empty, which save
// and load both check before touching the disk.
GroupStore::GroupStore() {
    if (const auto home = homeDirectory()) {
        url = urlInHome(*home);
    }
}

GroupStore::GroupStore(std::filesystem::path url)
    : url(std::move(url)) {}

std::filesystem::path GroupStore::urlInHome(const std::filesystem::path& home) {
    return home / ".local" / "state" / "vesk" / "groups.json";
}

std::optional<std::filesystem::path> GroupStore::homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to report, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry also returns 0, with found left null. The strings live in buffer, so the
    // path is built before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

bool GroupStore::save(const SavedGroups& groups) const {
    if (url.empty()) {
        return false;
    }
    std::error_code ignored;
    // An error here needs no handling, since the write then fails by itself.
    std::filesystem::create_directories(url.parent_path(), ignored);
    const auto bytes = encodeGroups(groups);
    return bytes && writeFileAtomically(url, *bytes);
}

SavedGroups GroupStore::load() const {
    if (url.empty()) {
        return {};
    }
    const auto bytes = readFile(url);
    if (!bytes) {
        return {};
    }
    return decodeGroups(*bytes).value_or(SavedGroups{});
}

} // namespace vesk
