// Hotkeys: shortcuts registered as global hot keys, each running an action when pressed.
#pragma once

#include "input/shortcut.h"
#include "platform/hotkey_service.h"
#include "platform/input_services.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <map>

namespace vesk {

/// The global hot keys of the card commands. Main thread.
///
/// `bindings` says what each hot-key id means; `refs` which ids the system holds right now. The
/// owner binds with `bind` (or the same three steps by hand: unregister, set the binding,
/// register), so one id never has two registrations.
class Hotkeys {
public:
    /// The four-character code "VESK" every registration carries.
    static constexpr std::uint32_t signature = 0x5645534B;

    struct Binding {
        Shortcut shortcut;
        std::function<void()> action;
    };

    /// Installs the pressed handler: a press runs the action bound to its id, if any.
    explicit Hotkeys(const InputServices& input);
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;
    /// Removes the handler and every registration.
    ~Hotkeys();

    std::map<std::uint32_t, Binding> bindings;

    const std::map<std::uint32_t, HotKeyRef>& refs() const { return refs_; }

    /// Registers the binding of id with the system. True when id is registered afterwards (also
    /// when it already was); false without a binding or when the system refuses the
    /// combination.
    bool registerBinding(std::uint32_t id);

    /// Removes id's registration, if any; the binding stays.
    void unregister(std::uint32_t id);

    /// Unregisters id, binds it to shortcut and action, and registers it; the result is the
    /// registration's.
    bool bind(std::uint32_t id, Shortcut shortcut, std::function<void()> action);

    /// on: unregisters every binding (they stay); off: registers every binding again.
    void suspend(bool on);

private:
    void pressed(HotKeyId id);

    HotKeyService& service_;
    std::map<std::uint32_t, HotKeyRef> refs_;
    Subscription handler_;
};

} // namespace vesk
