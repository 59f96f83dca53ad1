// GrabLayer: the grab-mode overlay over the current card: slot outlines, move buttons, spacing
// handles, the window-drag ghost and the spacing value label.
#pragma once

#include "model/geometry.h"
#include "model/spacing_zone.h"
#include "overlays/bar_handle.h"
#include "overlays/corner_handle.h"
#include "overlays/move_button.h"
#include "overlays/press_drag.h"
#include "platform/panel.h"
#include "platform/screens.h"
#include "platform/ui.h"
#include "scene/image.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vesk {

/// Covers the usable area of the screen with a transparent panel that takes the mouse. The user
/// drags a window by its move button (or from inside its slot away from the edges), or drags a
/// spacing zone; the layer only reports, the owner decides. Main thread only.
class GrabLayer {
public:
    /// The spacing drag in progress: the zone's kind and the direction in which it grows.
    struct Adjustment {
        SpacingZone::Kind kind;
        Vector grow;
        friend bool operator==(const Adjustment&, const Adjustment&) = default;
    };

    /// A window drag began from that slot (the pointer moved more than 4 points from the press).
    std::function<void(int slot)> onDragStart;
    /// The pointer moved during a window drag.
    std::function<void()> onDragMove;
    /// A window drag ended.
    std::function<void()> onDrop;
    /// A spacing drag began.
    std::function<void()> onAdjustBegin;
    /// A spacing drag ended.
    std::function<void()> onAdjustEnd;
    /// The spacing drag moved: the displacement since the press, multiplied per axis by the
    /// zone's grow direction.
    std::function<void(const SpacingZone::Kind& kind, Vector grow)> onAdjust;

    /// Makes the layer's panel (level 3, taking the mouse, mouse moves included) and the 48 × 48
    /// ghost panel (level 5, ignoring the mouse), both ordered out.
    GrabLayer(UI& ui, Screens& screens);
    GrabLayer(const GrabLayer&) = delete;
    GrabLayer& operator=(const GrabLayer&) = delete;

    /// Shows or refreshes the layer for a card's slot frames in the usable area `area`, both in
    /// global top-left-origin coordinates. While shown with the same slot count and zone kinds,
    /// only moves what is drawn; otherwise rebuilds it and brings the panel to the front.
    void show(const std::vector<Rect>& slots, const Rect& area);
    /// Orders both panels out and ends any press, drag, adjustment and hover without a callback.
    void hide();
    /// Shows `text` in the value label 14 points right of and below the pointer.
    void showValue(const std::string& text);

    /// The layer's window.
    Panel& panel() { return *panel_; }
    /// The window following the pointer during a window drag; the owner orders it in when a drag
    /// starts, the layer moves it and orders it out on the drop.
    Panel& ghostPanel() { return *ghostPanel_; }
    /// The image the ghost shows (nothing without one).
    void setGhost(std::optional<Image> image);
    /// Centres the ghost panel on the pointer.
    void followPointer();

    // State, read-only; all in canvas coordinates (the area's top-left corner is the origin).
    const std::vector<Rect>& slots() const { return slots_; }
    const std::vector<SpacingZone>& zones() const { return zones_; }
    std::optional<int> pressed() const { return press_.item(); }
    bool dragging() const { return press_.dragging(); }
    std::optional<int> hoveredButton() const { return hoveredButton_; }
    std::optional<int> hoveredZone() const { return hoveredZone_; }
    const std::optional<Adjustment>& adjusting() const { return adjusting_; }
    /// The zone for a point: among those whose rectangle grown by 12 holds it, the nearest to
    /// it, the earlier on a tie; none when no zone is that close.
    std::optional<int> zoneIndex(Point point) const;

private:
    using Handle = std::variant<CornerHandle, BarHandle>;

    void rebuild(const Rect& area, std::vector<SpacingZone> zones);
    void highlight(std::optional<int> index);
    void hoverButton(std::optional<int> index);
    /// The first move button whose frame grown by 6 holds the point.
    std::optional<int> buttonIndex(Point point) const;
    void publish();
    void mouse(MouseEventType type, Point point);
    void mouseDown(Point point);
    void mouseDragged(Point point);
    void mouseUp();
    void mouseMoved(Point point);

    UI& ui_;
    Screens& screens_;
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<Panel> ghostPanel_;
    std::vector<Rect> slots_;
    /// The slot whose window is pressed or dragged.
    PressDrag press_;
    std::vector<SpacingZone> zones_;
    std::vector<Handle> handles_;
    std::vector<Rect> outlines_;
    std::vector<MoveButton> buttons_;
    std::optional<int> hoveredButton_;
    std::optional<int> hoveredZone_;
    std::optional<Adjustment> adjusting_;
    /// Where the spacing drag in progress was pressed.
    Point adjustFrom_;
    /// The value label: its text and frame, and whether it is in the canvas.
    std::string labelText_;
    Rect labelFrame_;
    bool labelShown_ = false;
};

std::ostream& operator<<(std::ostream& out, const GrabLayer::Adjustment& adjustment);

} // namespace vesk
