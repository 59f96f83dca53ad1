// The persistent name of a window: its application and its title.
#pragma once

#include "model/ids.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>

namespace vesk {

/// Names a window across restarts, where window numbers mean nothing.
struct WindowKey {
    /// Application id of the application that owns the window.
    std::string app;
    /// The window's title when it was saved; empty when it had none.
    std::string title;

    /// Same application, whatever the titles.
    bool sameApp(const WindowKey& other) const { return app == other.app; }

    friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

/// The current key of every window that has one, by window number.
using WindowKeys = std::unordered_map<WindowNumber, WindowKey>;

std::ostream& operator<<(std::ostream& out, const WindowKey& key);

} // namespace vesk

template <>
struct std::hash<vesk::WindowKey> {
    std::size_t operator()(const vesk::WindowKey& key) const noexcept {
        const std::size_t app = std::hash<std::string>{}(key.app);
        const std::size_t title = std::hash<std::string>{}(key.title);
        return app ^ (title + 0x9e3779b97f4a7c15ULL + (app << 6) + (app >> 2));
    }
};
