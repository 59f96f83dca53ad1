// Monitors, hot keys and scripted key presses of the simulated desktop.
#include "platform/sim/sim_keyboard.h"

namespace vesk::sim {

// Delivers scripted key presses, modifier changes and clicks to registered handlers, and records
// what happened to hot keys and local keys. The registry holds three handler tables, and each add
// call returns a Subscription that removes its entry. pressKey() tries the live hot keys first and
// falls back to the global monitors, while pressKeyInProgram() goes to the local monitors alone.
// Delivery walks a snapshot but checks the live table before each call, so handlers may come and
// go during an event.
struct SimKeyboard::Registry {
    struct Global {
        EventMask mask;
        std::function<void(const MonitorEvent&)> call;
    };
    struct Local {
        EventMask mask;
        std::function<EventVerdict(const MonitorEvent&)> call;
    };
    std::map<std::uint64_t, std::shared_ptr<Global>> globals;
    std::map<std::uint64_t, std::shared_ptr<Local>> locals;
    std::map<std::uint64_t, std::shared_ptr<std::function<void(HotKeyId)>>> pressed;
    // One counter serves all three tables, so an id is in at most one of them and removing() can
    // erase it from each without knowing its kind.
    std::uint64_t nextId = 1;

    // Removes the handler id from whichever table holds it.
    static Subscription removing(const std::shared_ptr<Registry>& registry, std::uint64_t id) {
        // Holds the registry weakly, so a Subscription that outlives the keyboard finds nothing to
        // remove instead of touching a destroyed table.
        return Subscription([weak = std::weak_ptr<Registry>(registry), id] {
            if (auto r = weak.lock()) {
                r->globals.erase(id);
                r->locals.erase(id);
                r->pressed.erase(id);
            }
        });
    }
};

namespace {

EventMask maskOf(MonitorEventType type) {
    // Gives each event type its own bit: a type with value 3 yields 8, which is tested against a
    // monitor's mask.
    return EventMask{1} << static_cast<unsigned>(type);
}

// Snapshot of the handlers, so a handler may add or remove monitors while events are delivered.
template <class Map>
auto snapshot(const Map& map) {
    // Copying the shared pointers also keeps a handler alive while it runs, even if it removes its
    // own subscription.
    std::vector<std::pair<std::uint64_t, typename Map::mapped_type>> result(map.begin(), map.end());
    return result;
}

} // namespace

HotKeyModifiers hotKeyModifiers(EventFlags flags) {
    // Flag bits other than these four are dropped, so they cannot spoil the exact comparison in
    // pressKey().
    HotKeyModifiers modifiers = 0;
    modifiers |= (flags & eventflag::control) != 0 ? hotkeymod::control : 0;
    modifiers |= (flags & eventflag::option) != 0 ? hotkeymod::option : 0;
    modifiers |= (flags & eventflag::shift) != 0 ? hotkeymod::shift : 0;
    modifiers |= (flags & eventflag::command) != 0 ? hotkeymod::command : 0;
    return modifiers;
}

SimKeyboard::SimKeyboard(SimDispatch& dispatch)
    : dispatch_(dispatch)
    , registry_(std::make_shared<Registry>()) {}

SimKeyboard::~SimKeyboard() = default;

Subscription SimKeyboard::addGlobalMonitor(EventMask mask,
                                           std::function<void(const MonitorEvent&)> handler) {
    // Refusal applies to new monitors only; those already installed still receive events. An empty
    // handler is turned down too, so delivery never calls an empty function.
    if (refuseMonitors_ || !handler) {
        return {};
    }
    const std::uint64_t id = registry_->nextId++;
    registry_->globals[id] =
        std::make_shared<Registry::Global>(Registry::Global{mask, std::move(handler)});
    return Registry::removing(registry_, id);
}

Subscription
SimKeyboard::addLocalMonitor(EventMask mask,
                             std::function<EventVerdict(const MonitorEvent&)> handler) {
    if (refuseMonitors_ || !handler) {
        return {};
    }
    const std::uint64_t id = registry_->nextId++;
    registry_->locals[id] =
        std::make_shared<Registry::Local>(Registry::Local{mask, std::move(handler)});
    return Registry::removing(registry_, id);
}

Subscription SimKeyboard::installPressedHandler(std::function<void(HotKeyId id)> handler) {
    if (!handler) {
        return {};
    }
    const std::uint64_t id = registry_->nextId++;
    registry_->pressed[id] = std::make_shared<std::function<void(HotKeyId)>>(std::move(handler));
    return Registry::removing(registry_, id);
}

std::optional<HotKeyRef> SimKeyboard::registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                                     HotKeyId id) {
    // Refused if another application holds the combination or a live registration here has it. The
    // same key with a different modifier set is a separate combination.
    bool refused = taken_.contains({keyCode, modifiers});
    for (const auto& [ref, hotKey] : hotKeys_) {
        // The platform refuses a second registration of one combination.
        refused = refused || (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers);
    }
    if (refused) {
        hotKeyCalls_.push_back({SimHotKeyCall::Kind::refused, keyCode, modifiers, id});
        return std::nullopt;
    }
    // References count up from 1 and are not reused, so a stale one cannot remove a later
    // registration.
    const HotKeyRef ref{nextRef_++};
    hotKeys_[ref.value] = SimHotKey{keyCode, modifiers, id, ref};
    hotKeyCalls_.push_back({SimHotKeyCall::Kind::registered, keyCode, modifiers, id});
    return ref;
}

void SimKeyboard::unregisterHotKey(HotKeyRef ref) {
    const auto found = hotKeys_.find(ref.value);
    // An unknown or already removed reference is ignored and leaves no record.
    if (found == hotKeys_.end()) {
        return;
    }
    const SimHotKey& hotKey = found->second;
    // Recorded before the erase, because hotKey refers into the map entry.
    hotKeyCalls_.push_back(
        {SimHotKeyCall::Kind::unregistered, hotKey.keyCode, hotKey.modifiers, hotKey.id});
    hotKeys_.erase(found);
}

void SimKeyboard::setFlags(EventFlags flags) {
    flags_ = flags;
    deliverGlobal(MonitorEvent{MonitorEventType::flagsChanged, 0, flags, std::nullopt});
}

void SimKeyboard::holdFlags(EventFlags flags, double seconds) {
    // Restores what was held at the call, so nested holds unwind: from 0, hold A for 3 seconds
    // and, a second later, B for 1; the flags return to A at 2 and to 0 at 3. The release captures
    // this, so the keyboard must still exist when it runs.
    const EventFlags before = flags_;
    setFlags(flags);
    dispatch_.after(seconds, [this, before] { setFlags(before); });
}

MonitorEvent SimKeyboard::keyDown(KeyCode keyCode, std::optional<std::string> characters) const {
    return MonitorEvent{MonitorEventType::keyDown, keyCode, flags_, std::move(characters)};
}

void SimKeyboard::pressKey(KeyCode keyCode, std::optional<std::string> characters) {
    const HotKeyModifiers modifiers = hotKeyModifiers(flags_);
    for (const auto& [ref, hotKey] : hotKeys_) {
        if (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers) {
            // Copied before any handler runs, since a handler may unregister this hot key and
            // destroy the entry.
            const HotKeyId id = hotKey.id;
            for (const auto& [handlerId, handler] : snapshot(registry_->pressed)) {
                // A handler removed by an earlier one during this press is skipped, and one added
                // during it waits for the next press.
                if (registry_->pressed.contains(handlerId)) {
                    (*handler)(id);
                }
            }
            // Returns even when no handler is installed, so a matched press never reaches the
            // monitors. It also leaves the loop before its iterator is used again, which matters
            // if a handler changed the registrations.
            return;
        }
    }
    deliverGlobal(keyDown(keyCode, std::move(characters)));
}

void SimKeyboard::pressKeyAt(double seconds, KeyCode keyCode,
                             std::optional<std::string> characters) {
    // Modifiers are read when the press happens, not now: with holdFlags() for 2 seconds, a press
    // set for second 1 sees the held flags.
    dispatch_.after(seconds, [this, keyCode, characters = std::move(characters)] {
        pressKey(keyCode, characters);
    });
}

bool SimKeyboard::pressKeyInProgram(KeyCode keyCode, std::optional<std::string> characters) {
    const MonitorEvent event = keyDown(keyCode, std::move(characters));
    bool swallowed = false;
    for (const auto& [id, local] : snapshot(registry_->locals)) {
        // Monitors are asked in the order they were added. Once one returns drop, the later ones
        // do not see the key.
        if (swallowed || !registry_->locals.contains(id) ||
            (local->mask & maskOf(event.type)) == 0) {
            continue;
        }
        swallowed = local->call(event) == EventVerdict::drop;
    }
    // Recorded after delivery, so a monitor looking at localKeys() does not find the current key
    // yet.
    localKeys_.push_back({event, swallowed});
    return !swallowed;
}

void SimKeyboard::clickElsewhere(MonitorEventType type) {
    deliverGlobal(MonitorEvent{type, 0, flags_, std::nullopt});
}

void SimKeyboard::takeCombination(KeyCode keyCode, HotKeyModifiers modifiers) {
    taken_.insert({keyCode, modifiers});
}

void SimKeyboard::releaseCombination(KeyCode keyCode, HotKeyModifiers modifiers) {
    // Only frees the combination for later attempts; a registration refused earlier has to be made
    // again.
    taken_.erase({keyCode, modifiers});
}

void SimKeyboard::deliverGlobal(const MonitorEvent& event) {
    for (const auto& [id, global] : snapshot(registry_->globals)) {
        if (registry_->globals.contains(id) && (global->mask & maskOf(event.type)) != 0) {
            global->call(event);
        }
    }
}

std::vector<SimHotKey> SimKeyboard::registrations() const {
    std::vector<SimHotKey> result;
    for (const auto& [ref, hotKey] : hotKeys_) {
        result.push_back(hotKey);
    }
    return result;
}

std::vector<EventMask> SimKeyboard::globalMonitors() const {
    std::vector<EventMask> result;
    for (const auto& [id, global] : registry_->globals) {
        result.push_back(global->mask);
    }
    return result;
}

std::vector<EventMask> SimKeyboard::localMonitors() const {
    std::vector<EventMask> result;
    for (const auto& [id, local] : registry_->locals) {
        result.push_back(local->mask);
    }
    return result;
}

std::size_t SimKeyboard::pressedHandlerCount() const {
    return registry_->pressed.size();
}

} // namespace vesk::sim
