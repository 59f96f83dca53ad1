// CardGesture: how a card-switching gesture reports to its owner.
#pragma once

#include <cstdint>
#include <functional>

namespace vesk {

/// The callbacks of both card-switching gestures, set once by the owner and called on the main
/// thread.
class CardGesture {
public:
    virtual ~CardGesture() = default;

    /// A gesture starts.
    std::function<void()> onBegin;
    /// The gesture's step count changed by n (new minus previously reported; may exceed ±1).
    std::function<void(std::int64_t n)> onStep;
    /// The gesture ended.
    std::function<void()> onEnd;
};

} // namespace vesk
