// StatusBar: the menu-bar item of the program and its button.
#pragma once

#include "model/geometry.h"
#include "scene/image.h"
#include "scene/template_image.h"

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

/// One item in the system status bar. Main thread only; the item stays in the bar for as long
/// as the object lives.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    /// Called when the user clicks the button (its action). Set once by the owner.
    std::function<void()> onClick;

    /// Whether the item has a button (a status bar may give an item without one).
    virtual bool hasButton() const = 0;

    /// Shows a drawn template image on the button; the system tints it for the bar's
    /// appearance. Carries its accessibility description.
    virtual void setImage(const TemplateImage& image) = 0;
    /// Shows a system symbol (made by `UI::symbol`, which carries the description).
    virtual void setSymbol(Image symbol) = 0;

    /// The button's bounds in screen coordinates (bottom-left origin); absent while the button
    /// is in no window (not placed in the bar).
    virtual std::optional<Rect> buttonFrame() const = 0;
    /// The visible frame of the screen of the button's window; absent when that window has no
    /// screen.
    virtual std::optional<Rect> buttonScreenVisibleFrame() const = 0;
};

/// The system status bar.
class StatusBar {
public:
    virtual ~StatusBar() = default;

    /// A new item of square length (the platform's value -2).
    virtual std::unique_ptr<StatusItem> squareItem() = 0;
};

} // namespace vesk
