// SimKeyboard: the simulated keyboard and mouse buttons, with the event monitors and the global
// hot-key service of the simulated desktop.
#pragma once

#include "platform/event_monitors.h"
#include "platform/hotkey_service.h"
#include "platform/sim/sim_dispatch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesk::sim {

/// One call of the hot-key service, as recorded.
struct SimHotKeyCall {
    enum class Kind : std::uint8_t { registered, refused, unregistered };
    Kind kind = Kind::registered;
    KeyCode keyCode = 0;
    HotKeyModifiers modifiers = 0;
    HotKeyId id;

    friend bool operator==(const SimHotKeyCall&, const SimHotKeyCall&) = default;
};

/// A live registration of the hot-key service.
struct SimHotKey {
    KeyCode keyCode = 0;
    HotKeyModifiers modifiers = 0;
    HotKeyId id;
    HotKeyRef ref;

    friend bool operator==(const SimHotKey&, const SimHotKey&) = default;
};

/// What became of a key pressed in this program.
struct SimLocalKey {
    MonitorEvent event;
    /// True when a local monitor swallowed it.
    bool swallowed = false;

    friend bool operator==(const SimLocalKey&, const SimLocalKey&) = default;
};

/// Monitors and hot keys of the simulated desktop. Everything is on the main thread: the test's
/// calls deliver at once, in order, and the scripted ones (`holdFlags`, `pressKeyAt`) from
/// main-queue work at their virtual time.
///
/// A key press that matches a live hot-key registration (key code and the exact modifier set)
/// goes to the pressed handler only; any other press is a key down for the global monitors
/// (addressed to another application).
class SimKeyboard : public EventMonitors, public HotKeyService {
public:
    explicit SimKeyboard(SimDispatch& dispatch);
    ~SimKeyboard() override;

    Subscription addGlobalMonitor(EventMask mask,
                                  std::function<void(const MonitorEvent&)> handler) override;
    Subscription addLocalMonitor(EventMask mask,
                                 std::function<EventVerdict(const MonitorEvent&)> handler) override;
    Subscription installPressedHandler(std::function<void(HotKeyId id)> handler) override;
    std::optional<HotKeyRef> registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                            HotKeyId id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    // Test side: scripting.

    /// The modifiers held change to flags (device-independent bits, plus any low bits given).
    void setFlags(EventFlags flags);
    /// Holds flags now and releases them (back to the flags held before) after seconds.
    void holdFlags(EventFlags flags, double seconds);
    /// A key press in another application with the modifiers held now. characters are the
    /// characters ignoring modifiers (absent: the key gives none).
    void pressKey(KeyCode keyCode, std::optional<std::string> characters = std::nullopt);
    /// The same, at a virtual time seconds from now.
    void pressKeyAt(double seconds, KeyCode keyCode,
                    std::optional<std::string> characters = std::nullopt);
    /// A key press addressed to this program, shown to the local monitors; true when it reached
    /// the program (no monitor swallowed it).
    bool pressKeyInProgram(KeyCode keyCode, std::optional<std::string> characters = std::nullopt);
    /// A mouse click in another application.
    void clickElsewhere(MonitorEventType type = MonitorEventType::leftMouseDown);
    /// Another application holds the combination: registering it is refused.
    void takeCombination(KeyCode keyCode, HotKeyModifiers modifiers);
    void releaseCombination(KeyCode keyCode, HotKeyModifiers modifiers);
    /// The platform installs no monitors (true) or does again (false).
    void refuseMonitors(bool refuse) { refuseMonitors_ = refuse; }

    // Test side: what was asked.

    EventFlags flags() const { return flags_; }
    std::vector<SimHotKey> registrations() const;
    const std::vector<SimHotKeyCall>& hotKeyCalls() const { return hotKeyCalls_; }
    void clearHotKeyCalls() { hotKeyCalls_.clear(); }
    /// Live monitors: the global ones and the local ones, with their masks.
    std::vector<EventMask> globalMonitors() const;
    std::vector<EventMask> localMonitors() const;
    std::size_t pressedHandlerCount() const;
    const std::vector<SimLocalKey>& localKeys() const { return localKeys_; }

private:
    struct Registry;

    void deliverGlobal(const MonitorEvent& event);
    MonitorEvent keyDown(KeyCode keyCode, std::optional<std::string> characters) const;

    SimDispatch& dispatch_;
    std::shared_ptr<Registry> registry_;
    EventFlags flags_ = 0;
    bool refuseMonitors_ = false;
    std::set<std::pair<KeyCode, HotKeyModifiers>> taken_;
    std::map<std::uint64_t, SimHotKey> hotKeys_;
    std::uint64_t nextRef_ = 1;
    std::vector<SimHotKeyCall> hotKeyCalls_;
    std::vector<SimLocalKey> localKeys_;
};

/// The hot-key modifiers of event flags (control, option, shift, command).
HotKeyModifiers hotKeyModifiers(EventFlags flags);

} // namespace vesk::sim
