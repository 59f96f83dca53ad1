// IconStore: the backend's images behind the seam's opaque Image handles.
#pragma once

#include "platform/linux/x11/property.h"
#include "scene/image.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vesk::x11 {

/// Holds decoded icons; a handle stays valid for the life of the store. Thread-safe.
class IconStore {
public:
    /// Stores image and gives out a new handle for it.
    Image add(IconImage image);

    /// The pixels behind a handle; absent for a handle this store never gave out.
    std::optional<IconImage> image(Image handle) const;

private:
    mutable std::mutex lock_;
    std::map<std::uint64_t, IconImage> images_;
    std::uint64_t next_ = 1;
};

} // namespace vesk::x11
