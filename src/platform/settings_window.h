// SettingsWindow: the floating key panel that hosts the settings view.
#pragma once

#include "model/geometry.h"

#include <optional>

namespace vesk {

class SettingsModel;

/// The settings panel's window: transparent, non-activating yet able to become the key window,
/// with a shadow, at the pop-up-menu level (101), on every space and beside full-screen windows,
/// outside the window cycle. It hosts the settings view that shows and edits a `SettingsModel`
/// (settings/settings_model.h): the view reads the model's fields, redraws when the model
/// publishes a change, and calls the model's actions. Main thread only.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;

    /// Builds a new view for `model` and makes it the window's content. With a maximum height
    /// the view scrolls vertically inside that height. The model must outlive the content.
    virtual void setContent(SettingsModel& model, std::optional<double> maxHeight) = 0;
    /// The size the current content wants (its fitting size), in points.
    virtual Size fittingSize() const = 0;

    /// The frame in screen coordinates (bottom-left origin).
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    /// Makes the window key and brings it to the front.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace vesk
