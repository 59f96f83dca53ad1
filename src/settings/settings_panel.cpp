// Placement under the status item, the two monitors and the key rules.
#include "settings/settings_panel.h"

namespace vesk {

SettingsPanel::SettingsPanel(SettingsWindow& window, EventMonitors& eventMonitors)
    : panel(window)
    , eventMonitors_(eventMonitors)
    , self_(std::make_shared<SettingsPanel*>(this)) {}

SettingsPanel::~SettingsPanel() {
    self_.reset();
}

void SettingsPanel::show(const StatusItem& button) {
    std::optional<Rect> anchor = button.buttonFrame();
    const std::optional<Rect> screen = button.buttonScreenVisibleFrame();
    if (!anchor) {
        // A button that no bar holds (no system tray) still names a screen: the panel then
        // drops from that screen's top right corner.
        if (!screen) {
            return;
        }
        anchor = Rect{screen->maxX(), screen->maxY(), 0, 0};
    }
    const Rect visible = screen.value_or(*anchor);

    // A bar along the bottom of the screen (usual on X desktops): the panel rises above it,
    // with the same insets, instead of dropping below the screen.
    const bool rises = anchor->midY() < visible.midY();

    panel.setContent(model, std::nullopt);
    const Size fitting = panel.fittingSize();
    const double w = fitting.width;
    double h = fitting.height;
    const double available = rises ? visible.maxY() - anchor->maxY() - bottomInset
                                   : anchor->minY() - visible.minY() - bottomInset;
    if (h > available) {
        panel.setContent(model, available);
        h = available;
    }

    double x = anchor->midX() - w / 2;
    if (x <= visible.minX() + sideInset) {
        x = visible.minX() + sideInset;
    }
    // The right edge wins when both apply.
    if (x > visible.maxX() - w - sideInset) {
        x = visible.maxX() - w - sideInset;
    }
    const double y = rises ? anchor->maxY() + dropBelow : anchor->minY() - h - dropBelow;
    panel.setFrame({x, y, w, h});
    panel.makeKeyAndOrderFront();

    monitors.clear();
    monitors.push_back(eventMonitors_.addGlobalMonitor(
        eventmask::leftMouseDown | eventmask::rightMouseDown,
        [alive = std::weak_ptr<SettingsPanel*>(self_)](const MonitorEvent&) {
            if (auto self = alive.lock()) {
                (*self)->hide();
            }
        }));
    monitors.push_back(eventMonitors_.addLocalMonitor(
        eventmask::keyDown, [alive = std::weak_ptr<SettingsPanel*>(self_)](const MonitorEvent& e) {
            auto self = alive.lock();
            return self ? (*self)->keyDown(e) : EventVerdict::pass;
        }));
}

void SettingsPanel::hide() {
    if (model.recording) {
        model.cancelRecording();
    }
    panel.orderOut();
    // Moved out first: removing a monitor may run while its own handler is on the stack.
    std::vector<Subscription> removed = std::move(monitors);
    monitors.clear();
    removed.clear();
}

EventVerdict SettingsPanel::keyDown(const MonitorEvent& event) {
    const bool escape = event.keyCode == keycode::escape;
    if (!model.recording) {
        if (escape) {
            hide();
            return EventVerdict::drop;
        }
        return EventVerdict::pass;
    }
    if (escape) {
        model.cancelRecording();
        return EventVerdict::drop;
    }
    if (const std::optional<Shortcut> shortcut = Shortcut::fromEvent(event)) {
        model.finishRecording(*model.recording, *shortcut);
    }
    return EventVerdict::drop;
}

} // namespace vesk
