// Identities shared by every subsystem: windows, processes and desktop spaces.
#pragma once

#include <cstdint>

namespace vesk {

/// The window server's id of a window; the identity of a window everywhere in the system.
using WindowNumber = std::uint32_t;

/// A process id (signed 32-bit, as the platform's pid_t).
using ProcessId = std::int32_t;

/// The window server's id of a desktop space.
using SpaceId = std::uint64_t;

} // namespace vesk
