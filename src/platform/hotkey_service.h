// HotKeyService: system-wide key combinations that reach this program wherever the focus is.
#pragma once

#include "platform/input_codes.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vesk {

/// The identity a hot key is registered with and reported by.
struct HotKeyId {
    std::uint32_t signature = 0; ///< a four-character code naming the registering program
    std::uint32_t id = 0;        ///< the program's own number; 0 means it could not be read

    friend bool operator==(const HotKeyId&, const HotKeyId&) = default;
};

/// The opaque reference of one registration.
struct HotKeyRef {
    std::uint64_t value = 0;
    friend bool operator==(const HotKeyRef&, const HotKeyRef&) = default;
};

/// The global hot-key service. Main thread; handlers are called on the main thread.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    /// Installs the application-wide handler of hot-key presses; it gets the pressed key's id.
    /// Presses arrive while the subscription lives.
    virtual Subscription installPressedHandler(std::function<void(HotKeyId id)> handler) = 0;

    /// Registers keyCode with exactly modifiers (`hotkeymod`) as a hot key reported as id.
    /// Absent when the system refuses, typically because another application holds the
    /// combination.
    virtual std::optional<HotKeyRef> registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                                    HotKeyId id) = 0;

    /// Removes a registration; an unknown reference is ignored.
    virtual void unregisterHotKey(HotKeyRef ref) = 0;
};

} // namespace vesk
