// Element: an opaque, copyable handle to an accessibility element.
#pragma once

#include "model/ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vesk {

/// A handle to an accessibility element: the system-wide element, an application's element or a
/// window's element. Backends give handles out and map them back to their own objects; callers
/// only copy, compare and hash them. A default-made element refers to nothing, and every call
/// made with it fails.
struct Element {
    enum class Kind : std::uint8_t { none, systemWide, application, window };

    Kind kind = Kind::none;
    /// The owning process (the application itself for an application element; 0 otherwise).
    ProcessId pid = 0;
    /// Backend-chosen identity within (kind, pid), e.g. a window number or an object id.
    std::uint64_t id = 0;

    constexpr bool isValid() const { return kind != Kind::none; }

    friend bool operator==(const Element&, const Element&) = default;
};

} // namespace vesk

template <>
struct std::hash<vesk::Element> {
    std::size_t operator()(const vesk::Element& e) const noexcept {
        std::size_t h = std::hash<std::uint64_t>{}(e.id);
        h ^= std::hash<std::int64_t>{}(e.pid) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::size_t>(e.kind) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
