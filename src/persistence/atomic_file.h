// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// Files larger than this are not read: far beyond any groups file, and small enough that a
/// huge or sparse file put in its place cannot exhaust memory.
inline constexpr std::size_t readLimit = std::size_t{64} << 20;

/// All bytes of the regular file at `path`; none when it is missing, not a regular file (a FIFO
/// does not block the call), larger than `limit` bytes or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t limit = readLimit);

/// Replaces the content of `path` with `bytes`: writes a temporary file in the same directory,
/// flushes it to disk, then renames it over `path`. On any failure the temporary file is
/// removed, `path` keeps its old content, the result is false and errno tells why. The new file
/// is readable by its owner only.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace vesk
