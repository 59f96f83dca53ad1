// AppDelegate: the one object that owns and wires every long-lived component of the program.
#pragma once

#include "engine/controller.h"
#include "input/fn_hold.h"
#include "input/haptics.h"
#include "input/hotkeys.h"
#include "input/modifier_scroll.h"
#include "input/three_finger_swipe.h"
#include "platform/application.h"
#include "platform/input_services.h"
#include "platform/shell_platform.h"
#include "settings/card_command.h"
#include "settings/gesture_choice.h"
#include "settings/settings_panel.h"
#include "settings/shortcut_table.h"
#include "update/updater.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// The application's delegate. Construction builds every component and reads the input
/// preferences; the launch connects gestures, hot keys, fn hold, the status item, the URL
/// commands, the update check and the signals, and starts the engine once the window system
/// lets the program move windows (`WindowSystem::isTrusted`, polled every 2 s until then). Main
/// thread only.
class AppDelegate : public ApplicationDelegate {
public:
    /// Seconds between two permission checks while it is missing.
    static constexpr double permissionPoll = 2.0;

    /// `store` is the groups file (the user's own unless told otherwise).
    AppDelegate(const ShellPlatform& shell, const InputServices& input,
                GroupStore store = GroupStore());
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- Launch (app_delegate.cpp) ----

    void applicationDidFinishLaunching() override;
    /// Save, restore, flush; the application framework ends the process afterwards.
    void applicationWillTerminate() override;

    /// A gesture step: reversed when asked, then a tick, or one double tick per gesture at the
    /// deck's end.
    void gestureStep(std::int64_t n);
    /// Pushes `choice` and `threeFingersOn` to the gestures.
    void applyGesture();
    /// The action of a card command, as its hot key, its URL and the settings tile run it: the
    /// controller's deck command.
    void run(CardCommand command);

    /// Every command's shortcut: the stored one, or its default.
    ShortcutTable shortcuts();
    /// Stores the table, leaving out what equals the defaults.
    void setShortcuts(const ShortcutTable& table);
    /// Binds command's hot key to shortcut; true when the system accepted it.
    bool bind(CardCommand command, const Shortcut& shortcut);

    // ---- Process entry and launch agent (agent.cpp) ----

    /// Started directly: registers and starts the launch agent and exits (true, after the
    /// exit). False whenever start-up continues in this process.
    bool handOverToAgent();

    // ---- Status item, settings actions, URL commands (status_menu.cpp, url_commands.cpp) ----

    void setUpStatusItem();
    void updateIcon();
    void togglePanel();
    void openUpdate();
    /// Changes a command's shortcut (none: its default); the old one stays when refused.
    bool setShortcut(CardCommand command, std::optional<Shortcut> shortcut);
    /// A URL event's direct object: runs the command its host names.
    void handleURL(const std::optional<std::string>& url);

    // ---- Signals (termination.cpp) ----

    /// SIGTERM and SIGINT: ignored as dispositions, handled on the main queue by save,
    /// restore, flush and exit 0.
    void restoreOnSignals();

    // ---- Components and state ----

    Controller controller;
    ModifierScroll gesture;
    ThreeFingerSwipe threeFingers;
    Hotkeys hotkeys;
    Haptics haptics;
    FnHold fnHold;
    Updater updater;
    SettingsPanel settings;
    std::unique_ptr<StatusItem> statusItem;
    /// Present exactly while the program waits for the permission to move windows.
    std::optional<WorkItem> permissionTimer;
    std::vector<Subscription> signalSources;
    /// The current gesture already reported the end of the deck.
    bool hitEnd = false;
    GestureChoice choice = GestureChoice::fn;
    bool threeFingersOn = false;
    bool reversed = false;
    bool hapticsOn = true;
    /// A check the user asked for still has to report its result.
    bool manualCheck = false;

private:
    template <typename F>
    auto weakly(F f) {
        return [alive = std::weak_ptr<AppDelegate*>(self_), f = std::move(f)](auto&&... args) {
            if (auto self = alive.lock()) {
                f(**self, std::forward<decltype(args)>(args)...);
            }
        };
    }

    void wireGestures();
    void checkPermission();
    void permissionTick();
    void bindSettingsActions();
    void fillModel();
    std::vector<std::string> sortedExclusions() const;

    ShellPlatform shell_;
    Platform& platform_;
    Subscription urlEvents_;
    Subscription wake_;
    std::shared_ptr<AppDelegate*> self_;
};

} // namespace vesk
