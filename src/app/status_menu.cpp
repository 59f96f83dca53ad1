// The status item, its icon, the settings panel, the settings actions and shortcut changes.
#include "app/app_delegate.h"
#include "app/identity.h"
#include "overlays/status_icon.h"

#include <algorithm>

namespace vesk {
namespace {

// Keeps the status item and the settings panel in step with the delegate. setUpStatusItem installs
// the click handler and the panel's callbacks; these change live state, write preferences to the
// defaults where needed, and publish the model when the panel has something new to show. Opening
// the panel copies the current state into the model with fillModel, and updateIcon then publishes
// it. updateIcon also runs on update results and when the permission wait begins or ends.
constexpr std::string_view warningSymbol = "exclamationmark.triangle";
constexpr std::string_view warningDescription = "Vesk: Erişilebilirlik izni gerekli";

} // namespace

void AppDelegate::setUpStatusItem() {
    statusItem = shell_.statusBar.squareItem();
    if (statusItem->hasButton()) {
        statusItem->setImage(StatusIcon::image(false));
    }
    statusItem->onClick = weakly([](AppDelegate& self) { self.togglePanel(); });
    bindSettingsActions();
}

void AppDelegate::bindSettingsActions() {
    SettingsModel& model = settings.model;
    // The header shows a failing save while the panel is open, and until a save succeeds.
    controller.onSaveFailedChange(weakly([](AppDelegate& self) {
        self.settings.model.saveFailed = self.controller.saveFailed();
        self.settings.model.publish();
    }));
    // The panel speaks of running and the controller of paused, hence the negation here and in
    // fillModel.
    model.setRunning = weakly([](AppDelegate& self, bool on) { self.controller.setPaused(!on); });
    model.choose = weakly([](AppDelegate& self, GestureChoice choice) {
        // Assigned before applyGesture, which takes the modifier from this field.
        self.choice = choice;
        self.platform_.defaults.set("gesture", Value(std::string(choice.rawValue())));
        self.applyGesture();
    });
    model.setThreeFingers = weakly([](AppDelegate& self, bool on) {
        self.threeFingersOn = on;
        self.platform_.defaults.set("threeFingers", Value(on));
        self.applyGesture();
    });
    model.setReversed = weakly([](AppDelegate& self, bool on) {
        // No applyGesture is needed: gestureStep reads the field on each step, so the change takes
        // effect even within a gesture.
        self.reversed = on;
        self.platform_.defaults.set("reverseDirection", Value(on));
    });
    model.setSpacing = weakly([](AppDelegate& self, double gap, double margin, double marginY) {
        self.controller.setSpacing(gap, margin, marginY);
    });
    model.setHaptics = weakly([](AppDelegate& self, bool on) {
        self.hapticsOn = on;
        self.platform_.defaults.set("haptics", Value(on));
    });
    model.setAutoUpdate = weakly([](AppDelegate& self, bool on) {
        self.platform_.defaults.set("checkUpdates", Value(on));
        if (on) {
            self.updater.check(false);
        }
    });
    model.checkNow = weakly([](AppDelegate& self) {
        // Raised before the check, so that even a result reported during the call finds it. The
        // note published here stays until updateIcon replaces it with the outcome.
        self.manualCheck = true;
        self.settings.model.updateNote = "Denetleniyor…";
        self.settings.model.publish();
        self.updater.check(true);
    });
    // The panel needs to know whether the shortcut was accepted, so this one returns a value and
    // cannot use weakly; it reports a refusal when the delegate is gone.
    model.setShortcut = [alive = std::weak_ptr<AppDelegate*>(self_)](
                            CardCommand command, std::optional<Shortcut> shortcut) {
        auto self = alive.lock();
        return self && (*self)->setShortcut(command, std::move(shortcut));
    };
    model.setRecording = weakly([](AppDelegate& self, bool on) { self.hotkeys.suspend(on); });
    model.setExcluded =
        weakly([](AppDelegate& self, const std::string& applicationId, bool excluded) {
            self.controller.setExcluded(applicationId, excluded);
            self.settings.model.excluded = self.sortedExclusions();
            self.settings.model.publish();
        });
    model.command = weakly([](AppDelegate& self, CardCommand command) {
        self.run(command);
        // Read after the command has run, so the panel shows the status it left behind.
        self.settings.model.status = self.controller.status();
        self.settings.model.publish();
    });
    model.openUpdate = weakly([](AppDelegate& self) { self.openUpdate(); });
    model.openAccessibility = weakly([](AppDelegate& self) {
        self.platform_.workspace.openURL(std::string(identity::accessibilitySettings));
    });
}

bool AppDelegate::setShortcut(CardCommand command, std::optional<Shortcut> shortcut) {
    // Taken from the stored table, which is not written until the new binding is accepted, so it
    // still holds the shortcut to go back to.
    const Shortcut old = shortcuts().at(command);
    const Shortcut wanted = shortcut.value_or(command.defaultShortcut());
    if (!bind(command, wanted)) {
        // Binds the previous shortcut again under the same command id; the stored table has not
        // been touched.
        bind(command, old);
        return false;
    }
    ShortcutTable table = shortcuts();
    table[command] = wanted;
    setShortcuts(table);
    return true;
}

void AppDelegate::updateIcon() {
    if (statusItem && statusItem->hasButton()) {
        // The missing permission takes precedence over the update mark: an available update
        // changes the icon only once the timer is gone.
        if (permissionTimer) {
            if (auto symbol = platform_.ui.symbol(warningSymbol, warningDescription)) {
                statusItem->setSymbol(*symbol);
            }
        } else {
            statusItem->setImage(StatusIcon::image(updater.available.has_value()));
        }
    }
    SettingsModel& model = settings.model;
    model.needsPermission = permissionTimer.has_value();
    model.update = updater.available;
    // Only a check the user asked for gets a note, and clearing the flag limits it to one. Failure
    // is tested first, so it is reported even if available holds an update. With version 1.4
    // available and no failure, the note reads "1.4 hazır."
    if (manualCheck) {
        manualCheck = false;
        if (updater.failed) {
            model.updateNote = "Denetlenemedi; bağlantıyı kontrol et.";
        } else if (!updater.available) {
            model.updateNote = "Vesk güncel.";
        } else {
            model.updateNote = updater.available->version + " hazır.";
        }
    }
    model.publish();
}

std::vector<std::string> AppDelegate::sortedExclusions() const {
    std::vector<std::string> list(controller.windows().excludedApps.begin(),
                                  controller.windows().excludedApps.end());
    // Sorting the copy makes the panel's order independent of the container's.
    std::sort(list.begin(), list.end());
    return list;
}

void AppDelegate::fillModel() {
    SettingsModel& model = settings.model;
    model.status = controller.status();
    model.saveFailed = controller.saveFailed();
    model.running = !controller.paused();
    model.choice = choice;
    model.threeFingers = threeFingersOn;
    model.reversed = reversed;
    model.gap = controller.gap();
    model.margin = controller.margin();
    model.marginY = controller.marginY();
    model.haptics = hapticsOn;
    model.autoUpdate = updater.automatic();
    // Notes from an earlier check are dropped each time the panel opens.
    model.updateNote.reset();
    model.shortcuts = shortcuts();
    model.editingShortcuts = false;
    model.excluded = sortedExclusions();
    model.frontApp.reset();
    // Stays empty when no application is active, when the active one has no id, or when it is this
    // program itself, so the panel is never offered its own id here.
    if (auto front = platform_.workspace.activeApplication();
        front && front->applicationId &&
        front->applicationId != shell_.processInfo.applicationId()) {
        model.frontApp = front->applicationId;
    }
}

void AppDelegate::togglePanel() {
    if (settings.panel.isVisible()) {
        settings.hide();
        return;
    }
    updater.check(false);
    // fillModel does not publish, so updateIcon has to follow it: that call adds the permission
    // and update fields and publishes the whole model before the panel appears.
    fillModel();
    updateIcon();
    if (statusItem && statusItem->hasButton()) {
        settings.show(*statusItem);
    }
}

void AppDelegate::openUpdate() {
    // Without an available update there is no address to open, and the action does nothing.
    if (updater.available) {
        platform_.workspace.openURL(updater.available->url);
    }
}

} // namespace vesk
