// Where the saved groups file lives, and saving and loading it whole.
#pragma once

#include "persistence/saved_card.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vesk {

/// The groups file: $XDG_STATE_HOME/vesk/groups.json (~/.local/state/vesk/groups.json without
/// it) unless told otherwise. Nothing here throws or logs: a file that cannot be read loads as
/// no groups and says it is damaged, a failed save leaves the old file and says why.
struct GroupStore {
    /// What reading the file found.
    struct Read {
        SavedGroups groups;
        /// Something stands at the file's place but reads as no groups file (not JSON, cut
        /// short, another form, too large, not a regular file, not readable): a save would
        /// replace it.
        bool damaged = false;
    };

    /// The file's location; empty when no home directory could be found (then nothing is read
    /// or written).
    std::filesystem::path url;

    /// The file in the current user's state directory. Touches nothing on disk.
    GroupStore();

    /// A store for the file at `url` (tests point it into a temporary directory).
    explicit GroupStore(std::filesystem::path url);

    /// `home` with ".local/state/vesk/groups.json" appended.
    static std::filesystem::path urlInHome(const std::filesystem::path& home);

    /// The user's home directory: HOME when it is an absolute path, else the password
    /// database's entry for the real user id; none when neither gives one.
    static std::optional<std::filesystem::path> homeDirectory();

    /// The user's state directory: XDG_STATE_HOME when it is an absolute path (a relative one
    /// is ignored, as the base directory rules say), else ~/.local/state; none without a home.
    static std::optional<std::filesystem::path> stateDirectory();

    /// Writes all groups, replacing the previous content atomically. Creates the missing
    /// directories first. Returns false when nothing was written, with the reason in `problem`
    /// when one is given.
    bool save(const SavedGroups& groups, std::string* problem = nullptr) const;

    /// All groups in the file, and whether it was damaged; empty groups when it is missing or
    /// damaged anywhere. Changes nothing on disk.
    Read read() const;

    /// The groups of `read()`.
    SavedGroups load() const { return read().groups; }

    friend bool operator==(const GroupStore&, const GroupStore&) = default;
};

} // namespace vesk
