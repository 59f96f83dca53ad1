// QtSettingsWindow: the settings panel's window on X11, hosting the Qt Widgets view.
#pragma once

#include "platform/linux/settings/app_entry.h"
#include "platform/settings_window.h"

#include <functional>
#include <memory>

class QWidget;

namespace vesk::qt {

class QtUi;
class SettingsView;

/// A frameless override-redirect window above other windows: no window manager places,
/// decorates or focuses it, so the desktop's active window (the card's) stays active while it
/// shows. It takes the keys all the same: while shown it holds an active keyboard grab, so key
/// presses reach it (and the program's local key monitors) wherever the input focus is. The
/// window is opaque with its corners cut to the view's rounded shape, so it looks the same with
/// and without a compositor. While shown, the UI keeps it above its panels and raises it again
/// when other windows are restacked over it. `quit` is what the view's quit button calls. Needs a
/// QApplication.
class QtSettingsWindow final : public SettingsWindow {
public:
    /// `runningIcon` gives the view's application tiles the icons of running applications.
    QtSettingsWindow(QtUi& ui, std::function<void()> quit, RunningIcon runningIcon = {});
    ~QtSettingsWindow() override;
    QtSettingsWindow(const QtSettingsWindow&) = delete;
    QtSettingsWindow& operator=(const QtSettingsWindow&) = delete;

    void setContent(SettingsModel& model, std::optional<double> maxHeight) override;
    Size fittingSize() const override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    /// Shows the window on top and grabs the keyboard for it.
    void makeKeyAndOrderFront() override;
    /// Releases the keyboard and hides the window.
    void orderOut() override;
    bool isVisible() const override;

    // Backend side.

    QWidget& window() { return *window_; }
    /// The current view; null before the first content.
    SettingsView* view() const { return view_; }
    /// Whether the keyboard grab was granted at the last order-front.
    bool keyboardGrabbed() const { return grabbed_; }
    /// Whether the pointer is over the shown window (a click there is not one elsewhere).
    bool underPointer() const;

private:
    void fit();
    void releaseKeys();

    QtUi& ui_;
    std::function<void()> quit_;
    RunningIcon runningIcon_;
    std::unique_ptr<QWidget> window_;
    SettingsView* view_ = nullptr;
    Rect frame_;
    bool grabbed_ = false;
};

} // namespace vesk::qt
