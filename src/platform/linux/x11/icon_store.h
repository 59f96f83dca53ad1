// IconStore: the backend's images behind the seam's opaque Image handles.
#pragma once

#include "platform/linux/x11/property.h"
#include "scene/image.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace vesk::x11 {

/// Holds decoded icons and the classes whose icon comes from the desktop's icon theme.
/// An image is held while referenced: `add` gives a reference (an image equal to one held shares
/// its handle), `release` drops one. Images nobody references stay among the recently released,
/// up to `releasedLimit` bytes, so a scene still showing one can draw it; then they are
/// forgotten and their handle names nothing. Main thread (the workspace and the UI read them).
class IconStore {
public:
    static constexpr std::size_t releasedLimit = std::size_t{8} << 20;

    /// Stores image (or finds it stored) and gives out a reference to its handle.
    Image add(IconImage image);

    /// The handle for the themed icon of an application class; the same for the same class, for
    /// the life of the store (a class costs a name, not pixels).
    Image themed(const std::string& className);

    /// Drops a reference `add` gave out; nothing for a themed or unknown handle.
    void release(Image handle);

    /// The pixels behind a handle; absent for a themed handle or one that names nothing.
    std::optional<IconImage> image(Image handle) const;

    /// The class behind a themed handle.
    std::optional<std::string> themeClass(Image handle) const;

    /// How many images are held (referenced or recently released), and their bytes.
    std::size_t imageCount() const;
    std::size_t imageBytes() const;

private:
    struct Entry {
        IconImage image;
        std::size_t references = 0;
        std::size_t hash = 0;
    };
    void forgetReleased();

    std::map<std::uint64_t, Entry> images_;
    std::multimap<std::size_t, std::uint64_t> byHash_;
    std::list<std::uint64_t> released_; // oldest first
    std::size_t bytes_ = 0;
    std::size_t releasedBytes_ = 0;
    std::map<std::uint64_t, std::string> themed_;
    std::uint64_t next_ = 1;
};

} // namespace vesk::x11
