// Registering, unregistering, suspending and dispatching global hot keys.
#include "input/hotkeys.h"

#include <utility>
#include <vector>

namespace vesk {

// Turns global key combinations into callbacks: bind stores a shortcut and action under an id and
// registers it with the hot-key service, and a press brings that id back to look the action up.
// Registrations are kept apart from bindings, so suspending releases the combinations while their
// meanings stay for resuming. A binding must be in place before its id is registered.
Hotkeys::Hotkeys(const InputServices& input)
    : service_(input.hotKeys) {
    handler_ = service_.installPressedHandler([this](HotKeyId id) { pressed(id); });
}

Hotkeys::~Hotkeys() {
    // Cancelled first because the handler captures this.
    handler_.cancel();
    for (const auto& [id, ref] : refs_) {
        service_.unregisterHotKey(ref);
    }
}

bool Hotkeys::registerBinding(std::uint32_t id) {
    if (refs_.contains(id)) {
        return true;
    }
    const auto binding = bindings.find(id);
    if (binding == bindings.end()) {
        return false;
    }
    const Shortcut& shortcut = binding->second.shortcut;
    const auto ref =
        service_.registerHotKey(shortcut.keyCode, shortcut.modifiers, HotKeyId{signature, id});
    if (!ref) {
        refs_.erase(id);
        return false;
    }
    refs_[id] = *ref;
    return true;
}

void Hotkeys::unregister(std::uint32_t id) {
    const auto found = refs_.find(id);
    if (found == refs_.end()) {
        return;
    }
    // Copied before the erase, which invalidates found.
    const HotKeyRef ref = found->second;
    refs_.erase(found);
    service_.unregisterHotKey(ref);
}

bool Hotkeys::bind(std::uint32_t id, Shortcut shortcut, std::function<void()> action) {
    // Must come first: registerBinding returns early for an id still in refs_, which would leave
    // the old combination registered.
    unregister(id);
    bindings[id] = Binding{std::move(shortcut), std::move(action)};
    return registerBinding(id);
}

void Hotkeys::suspend(bool on) {
    std::vector<std::uint32_t> ids;
    ids.reserve(bindings.size());
    for (const auto& [id, binding] : bindings) {
        ids.push_back(id);
    }
    for (const std::uint32_t id : ids) {
        if (on) {
            unregister(id);
        } else {
            registerBinding(id);
        }
    }
}

void Hotkeys::pressed(HotKeyId id) {
    const auto binding = bindings.find(id.id);
    if (binding == bindings.end() || !binding->second.action) {
        return;
    }
    // A copy: the action may rebind its own id.
    const auto action = binding->second.action;
    action();
}

} // namespace vesk
