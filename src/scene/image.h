// Image: an opaque handle to an image the backend holds (an application icon, a symbol).
#pragma once

#include <cstdint>

namespace vesk {

/// A backend-held image; system code only passes it on to drawing. Equal handles are the same
/// image.
struct Image {
    std::uint64_t id = 0;
    friend bool operator==(const Image&, const Image&) = default;
};

} // namespace vesk
