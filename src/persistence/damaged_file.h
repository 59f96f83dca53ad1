// Keeping a file that could not be read beside the one that replaces it.
#pragma once

#include <filesystem>
#include <optional>

namespace vesk {

/// Whether anything (a file, a directory, a FIFO, a link even to nothing) stands at `path`.
bool somethingAt(const std::filesystem::path& path);

/// "<path>.damaged-<date as UTC, YYYYMMDDThhmmssZ>": where a damaged file is kept. `date` is in
/// seconds since 1970-01-01 00:00 UTC.
std::filesystem::path damagedName(const std::filesystem::path& path, double date);

/// Renames whatever stands at `path` to its damaged name (with "-2", "-3", … appended when that
/// is taken), so that a later write at `path` loses nothing of it. The new location; none when
/// nothing could be renamed (errno tells why).
std::optional<std::filesystem::path> keepDamaged(const std::filesystem::path& path, double date);

} // namespace vesk
