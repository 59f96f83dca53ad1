// KWinInput: global hot keys and the Meta tap on KDE Plasma (Wayland), where a client sees no
// key that is not addressed to its own windows.
//
// Hot keys are global shortcuts of KDE's shortcut service (kglobalaccel, served by KWin itself)
// under a component of this program's own: each registration is one action, its key set
// without the service's autoloading (a changed shortcut takes effect), refused when another
// action holds the combination, removed on unregistering. A press comes as the component's
// signal.
//
// KWin reports no held modifier and no wheel to anyone; what it offers is a modifier-only
// shortcut: a tap of Meta alone (press and release, however long, with no other key between)
// becomes a call of this program's bus service. Global monitors see each tap as a flags change
// that toggles fn, so that the fn hold's begin and end come from two taps; a hot-key press is
// shown to them as a key down (which ends a hold, as a typed key does).
#pragma once

#include "platform/dispatch.h"
#include "platform/event_monitors.h"
#include "platform/hotkey_service.h"
#include "platform/kwin/local_monitors.h"
#include "platform/kwin/observers.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vesk::kwin {

class InputThread;

/// The bus name the Meta tap calls and the shortcut component; tests run a second instance
/// under other names.
struct InputNames {
    std::string service = "com.halvorin.vesk.KWinInput";
    std::string component = "vesk";
};

/// Where the Meta tap is bound: KWin's configuration, and the binding it had before (kept with
/// the program's state, so that a later instance or `--unpark` gives it back after a crash,
/// even across a reboot, as kwinrc keeps the binding of ours).
struct ModifierTapFiles {
    std::filesystem::path kwinrc;
    std::filesystem::path previous;

    /// $XDG_CONFIG_HOME/kwinrc (~/.config) and $XDG_STATE_HOME/vesk/kwin-meta-tap
    /// (~/.local/state); absent without either and without a home.
    static std::optional<ModifierTapFiles> standard();
};

class KWinInput final : public HotKeyService, public EventMonitors {
public:
    explicit KWinInput(Dispatch& dispatch, InputNames names = {});
    /// Removes every registration and gives the Meta tap its previous binding.
    ~KWinInput() override;
    KWinInput(const KWinInput&) = delete;
    KWinInput& operator=(const KWinInput&) = delete;

    /// Connects to the session bus and takes the bus name; the actions a crashed instance left
    /// in the component are removed. False, with error set, without a session bus, with the
    /// name taken, or when KWin's shortcut service does not answer.
    bool start(std::string& error);

    /// Binds the Meta tap to this program (KWin is told to read its configuration again).
    bool startModifierTaps(ModifierTapFiles files, std::string& error);
    /// Gives the Meta tap back the binding it had; nothing when it was not taken.
    void stopModifierTaps();
    /// What a crashed instance left: the previous binding back, and KWin told. For `--unpark`.
    static void restoreModifierTaps(const ModifierTapFiles& files);

    Subscription installPressedHandler(std::function<void(HotKeyId id)> handler) override;
    std::optional<HotKeyRef> registerHotKey(KeyCode keyCode, HotKeyModifiers modifiers,
                                            HotKeyId id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    /// flagsChanged: Meta taps (fn toggled); keyDown: hot-key presses.
    Subscription addGlobalMonitor(EventMask mask,
                                  std::function<void(const MonitorEvent&)> handler) override;
    /// The key and mouse presses of the program's own windows, from the toolkit (inactive
    /// without a Qt application).
    Subscription addLocalMonitor(EventMask mask,
                                 std::function<EventVerdict(const MonitorEvent&)> handler) override;

    struct Registration {
        HotKeyId id;
        KeyCode keyCode = 0;
        HotKeyModifiers modifiers = 0;
    };

    /// The state the bus thread's reports reach on the main queue; outlives this object while
    /// reports are queued.
    struct Shared {
        Observers<HotKeyId> pressed;
        Observers<const MonitorEvent&> monitors;
        /// Main thread: fn as the taps have toggled it.
        bool fnDown = false;
        std::mutex lock;
        /// Action name → registration (read on the bus thread).
        std::map<std::string, Registration> actions;
    };

private:
    Dispatch& dispatch_;
    InputNames names_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<InputThread> thread_;
    std::optional<ModifierTapFiles> taps_;
    LocalMonitors local_;
    std::uint64_t nextRef_ = 1;
};

} // namespace vesk::kwin
