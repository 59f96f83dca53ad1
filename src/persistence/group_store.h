// Where the saved groups file lives, and saving and loading it whole.
#pragma once

#include "persistence/saved_card.h"

#include <filesystem>
#include <optional>

namespace vesk {

/// The groups file: ~/.local/state/vesk/groups.json unless told otherwise. Nothing here throws
/// or reports: an unreadable file loads as no groups, a failed save leaves the old file.
struct GroupStore {
    /// The file's location; empty when no home directory could be found (then nothing is read
    /// or written).
    std::filesystem::path url;

    /// The file in the current user's home directory. Touches nothing on disk.
    GroupStore();

    /// A store for the file at `url` (tests point it into a temporary directory).
    explicit GroupStore(std::filesystem::path url);

    /// `home` with ".local/state/vesk/groups.json" appended.
    static std::filesystem::path urlInHome(const std::filesystem::path& home);

    /// The user's home directory: HOME when it is an absolute path, else the password
    /// database's entry for the real user id; none when neither gives one.
    static std::optional<std::filesystem::path> homeDirectory();

    /// Writes all groups, replacing the previous content atomically. Creates the missing
    /// directories first. Returns false when nothing was written (callers may ignore it).
    bool save(const SavedGroups& groups) const;

    /// All groups in the file; empty when it is missing, unreadable or invalid anywhere.
    SavedGroups load() const;

    friend bool operator==(const GroupStore&, const GroupStore&) = default;
};

} // namespace vesk
