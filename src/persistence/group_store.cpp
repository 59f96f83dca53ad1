// The groups file's location, and saving and loading it through the JSON form.
#include "persistence/group_store.h"

#include "persistence/atomic_file.h"
#include "persistence/damaged_file.h"
#include "persistence/groups_json.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace vesk {

// Works out where the groups file lives and saves or loads it whole. The default constructor asks
// stateDirectory, which falls back on homeDirectory; if both give nothing, url stays empty, and
// save and read test for that first. save encodes everything before it writes, so groups that
// cannot be encoded leave the old file untouched.
GroupStore::GroupStore() {
    if (const auto state = stateDirectory()) {
        url = *state / "vesk" / "groups.json";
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
    // sysconf gives -1 when it knows no limit, hence the fixed size. The strings of the entry lie
    // in this buffer, so the path is copied out before returning.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> GroupStore::stateDirectory() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        return std::filesystem::path(state);
    }
    if (const auto home = homeDirectory()) {
        return *home / ".local" / "state";
    }
    return std::nullopt;
}

bool GroupStore::save(const SavedGroups& groups, std::string* problem) const {
    const auto fail = [problem](std::string why) {
        if (problem != nullptr) {
            *problem = std::move(why);
        }
        return false;
    };
    if (url.empty()) {
        return fail("no home directory to keep it in");
    }
    // The error is not needed: if the directory is still missing, the write below fails and its
    // errno supplies the reason.
    std::error_code ignored;
    std::filesystem::create_directories(url.parent_path(), ignored);
    const auto bytes = encodeGroups(groups);
    if (!bytes) {
        return fail("a number has no JSON form");
    }
    if (!writeFileAtomically(url, *bytes)) {
        return fail(std::generic_category().message(errno));
    }
    return true;
}

GroupStore::Read GroupStore::read() const {
    // readFile gives none for a missing file and for an unreadable one alike, so a missing file is
    // told apart here and not reported as damaged.
    if (url.empty() || !somethingAt(url)) {
        return {};
    }
    const auto bytes = readFile(url);
    auto groups = bytes ? decodeGroups(*bytes) : std::nullopt;
    if (!groups) {
        return {SavedGroups{}, true};
    }
    return {std::move(*groups), false};
}

} // namespace vesk
