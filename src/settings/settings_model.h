// SettingsModel: the state behind the settings panel, its actions and shortcut recording.
#pragma once

#include "input/shortcut.h"
#include "platform/subscription.h"
#include "settings/card_command.h"
#include "settings/gesture_choice.h"
#include "settings/shortcut_table.h"
#include "update/release.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// What the settings view shows and edits. The application shell fills the fields each time
/// the panel opens and binds the actions; the view reads the fields, sets one and then calls
/// the matching action. Whoever changes fields calls `publish()` so the view redraws. Main
/// thread only.
class SettingsModel {
public:
    // Fields, published.

    std::string status;
    /// The cards could not be saved since the last save that succeeded (the header says so).
    bool saveFailed = false;
    bool running = true;
    GestureChoice choice = GestureChoice::fn;
    bool threeFingers = false;
    bool reversed = false;
    double gap = 8;
    double margin = 8;
    double marginY = 8;
    bool haptics = true;
    bool autoUpdate = true;
    std::optional<std::string> updateNote;
    ShortcutTable shortcuts;
    bool editingShortcuts = false;
    std::optional<CardCommand> recording;
    std::optional<std::string> shortcutNote;
    std::vector<std::string> excluded;
    std::optional<std::string> frontApp;
    std::optional<Release> update;
    bool needsPermission = false;

    // Actions, replaced by the shell; until then they do nothing (setShortcut answers false).

    std::function<void(bool on)> setRunning = [](bool) {};
    std::function<void(GestureChoice choice)> choose = [](GestureChoice) {};
    std::function<void(bool on)> setThreeFingers = [](bool) {};
    std::function<void(bool on)> setReversed = [](bool) {};
    std::function<void(double gap, double margin, double marginY)> setSpacing = [](double, double,
                                                                                   double) {};
    std::function<void(bool on)> setHaptics = [](bool) {};
    std::function<void(bool on)> setAutoUpdate = [](bool) {};
    std::function<void()> checkNow = [] {};
    /// Binds command to shortcut (none: its default); true when the system accepted it.
    std::function<bool(CardCommand command, std::optional<Shortcut> shortcut)> setShortcut =
        [](CardCommand, std::optional<Shortcut>) { return false; };
    std::function<void(bool on)> setRecording = [](bool) {};
    std::function<void(const std::string& applicationId, bool excluded)> setExcluded =
        [](const std::string&, bool) {};
    std::function<void(CardCommand command)> command = [](CardCommand) {};
    std::function<void()> openUpdate = [] {};
    std::function<void()> openAccessibility = [] {};

    SettingsModel();
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    /// Begins recording a new shortcut for command: the hot keys are suspended meanwhile.
    void startRecording(CardCommand command);
    /// Offers a recorded combination for command. A combination another command has keeps the
    /// recording going with a note; otherwise the recording ends and the shortcut is bound.
    void finishRecording(CardCommand command, const Shortcut& shortcut);
    /// Ends a recording without a shortcut (Escape, the editing button, the panel hiding).
    void cancelRecording();
    /// Returns every command to its default shortcut where the system accepts it.
    void resetShortcuts();

    /// Tells every observer that fields changed.
    void publish();
    /// Calls observer after every `publish` while the subscription lives.
    Subscription observe(std::function<void()> observer);

private:
    struct Observers {
        std::map<std::uint64_t, std::function<void()>> calls;
        std::uint64_t nextId = 1;
    };
    std::shared_ptr<Observers> observers_;
};

namespace settingsnote {
/// "“Düzen” için yeni kısayola bas (⌃, ⌥ ya da ⌘ ile). Vazgeçmek için Esc."
std::string pressNewShortcut(CardCommand command);
/// "⌃⌥L zaten “Düzen” için kullanılıyor; başka bir tuşa bas."
std::string alreadyUsed(const Shortcut& shortcut, CardCommand other);
/// "⌃⌥G başka bir uygulamada kullanılıyor; eski kısayol kaldı."
std::string takenElsewhere(const Shortcut& shortcut);
/// The header's line while saves fail: "Kartlar kaydedilemiyor; son değişiklikler yalnızca
/// bellekte." (the cards cannot be saved; the latest changes are in memory only).
std::string cannotSave();
} // namespace settingsnote

} // namespace vesk
