// SettingsPanel: the settings window under the status item, its placement, key handling and
// closing on a click elsewhere.
#pragma once

#include "platform/event_monitors.h"
#include "platform/settings_window.h"
#include "platform/status_bar.h"
#include "platform/subscription.h"
#include "settings/settings_model.h"

#include <memory>
#include <vector>

namespace vesk {

/// Drops the settings view down below the status item's button. While shown it holds two
/// monitors: a click in another application hides it, and key presses in this program go
/// through its key rules (Escape, shortcut recording). Main thread only.
class SettingsPanel {
public:
    /// Points the panel keeps from the visible frame's sides and bottom edge, and its gap below
    /// the status item.
    static constexpr double sideInset = 8;
    static constexpr double bottomInset = 16;
    static constexpr double dropBelow = 6;

    SettingsPanel(SettingsWindow& window, EventMonitors& eventMonitors);
    ~SettingsPanel();
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    /// Builds the view afresh from the model, places it under the button (above it when the
    /// button sits in the screen's lower half, as in a bar along the bottom; scrolling when the
    /// room there is too low), makes it key and installs the two monitors. A button in no
    /// window that still names a screen anchors the panel at that screen's top right; with
    /// neither, nothing.
    void show(const StatusItem& button);
    /// Cancels a recording, orders the panel out and removes the monitors.
    void hide();

    /// The state shown and edited.
    SettingsModel model;
    /// The window.
    SettingsWindow& panel;
    /// The two monitors while shown; empty while hidden.
    std::vector<Subscription> monitors;

private:
    EventVerdict keyDown(const MonitorEvent& event);

    EventMonitors& eventMonitors_;
    std::shared_ptr<SettingsPanel*> self_;
};

} // namespace vesk
