// Subscription: the handle that keeps a notification observer installed.
#pragma once

#include <functional>
#include <utility>

namespace vesk {

/// Keeps one notification observer installed for as long as the subscription lives; destroying
/// it (or `cancel()`) removes the observer. Move-only. A default-made subscription holds nothing.
class Subscription {
public:
    Subscription() = default;
    /// Backends pass the function that removes their observer; it runs at most once.
    explicit Subscription(std::function<void()> remove)
        : remove_(std::move(remove)) {}
    Subscription(Subscription&& other) noexcept
        : remove_(std::exchange(other.remove_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    /// Removes the observer now; later calls do nothing.
    void cancel() {
        if (auto remove = std::exchange(remove_, nullptr)) {
            remove();
        }
    }

    /// True while the observer is installed.
    bool isActive() const { return remove_ != nullptr; }

private:
    std::function<void()> remove_;
};

} // namespace vesk
