// WindowKey: the name of a window that survives a restart (its application and title).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vesk {

/// A window named by the bundle identifier of its application and its title ("" when it has
/// none).
struct WindowKey {
    std::string app;
    std::string title;
    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

} // namespace vesk

template <>
struct std::hash<vesk::WindowKey> {
    std::size_t operator()(const vesk::WindowKey& key) const noexcept {
        std::size_t h = std::hash<std::string>{}(key.app);
        return h ^
               (std::hash<std::string>{}(key.title) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
