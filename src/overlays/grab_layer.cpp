// Grab layer: building and quickly updating the overlay, hover feedback, and the press, window
// drag and spacing drag state machine.
#include "overlays/grab_layer.h"

#include "overlays/contour.h"
#include "overlays/drop_grid.h"
#include "overlays/flip.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace vesk {
namespace {

// Turns slot frames into an interactive overlay and mouse events into callbacks. show() shifts the
// slots into canvas coordinates, derives the zones from them and either moves the existing drawing
// or calls rebuild(); both paths end in highlight(), which publishes the whole scene anew. A mouse
// press becomes either a spacing adjustment or an entry in press_ that may turn into a window
// drag, and hover feedback pauses while either drag runs. handles_ runs parallel to zones_, and
// buttons_ to slots_, so an index into one is valid for the other.
constexpr int layerLevel = 3;
constexpr int ghostLevel = 5;
constexpr double ghostSide = 48;
constexpr double buttonSide = 56;
constexpr double buttonTolerance = 6;
constexpr double zoneTolerance = 12;
// Wider than zoneTolerance, so a press slightly off the lit zone still takes it: 20 points to its
// side is too far for zoneIndex() but within this limit.
constexpr double hoveredZoneTolerance = 24;
// A press this far inside a slot's edges grabs its window.
constexpr double slotEdge = 24;
constexpr double labelOffset = 14;

Rect buttonFrame(const Rect& slot) {
    return {slot.midX() - buttonSide / 2, slot.midY() - buttonSide / 2, buttonSide, buttonSide};
}

// A negative inset moves each side outward, so a 56-point button grown by 6 answers over a
// 68-point square.
Rect grown(const Rect& r, double by) {
    return r.insetBy(-by, -by);
}

// Same case; gaps in the same direction; margins and corners with the same inward direction.
bool sameKind(const SpacingZone::Kind& a, const SpacingZone::Kind& b) {
    // Equal indices guarantee that the std::get calls on `b` below cannot throw.
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* gap = std::get_if<SpacingZone::Gap>(&a)) {
        return gap->betweenColumns == std::get<SpacingZone::Gap>(b).betweenColumns;
    }
    if (const auto* margin = std::get_if<SpacingZone::Margin>(&a)) {
        return margin->inward == std::get<SpacingZone::Margin>(b).inward;
    }
    // Corner::at is not compared because it shifts with the slots; show() hands the new point to
    // the existing handle instead of rebuilding.
    return std::get<SpacingZone::Corner>(a).inward == std::get<SpacingZone::Corner>(b).inward;
}

// This form of std::equal also returns false for different lengths, so a match means that handles_
// still fits the new zones one to one.
bool sameKinds(const std::vector<SpacingZone>& a, const std::vector<SpacingZone>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const SpacingZone& x, const SpacingZone& y) { return sameKind(x.kind, y.kind); });
}

std::variant<CornerHandle, BarHandle> makeHandle(const SpacingZone& zone) {
    if (const auto* corner = std::get_if<SpacingZone::Corner>(&zone.kind)) {
        return CornerHandle(corner->at, corner->inward);
    }
    // A margin on the left or right has inward (±1, 0) and gets a vertical bar; top and bottom
    // have dx 0 and get a horizontal one.
    const auto* gap = std::get_if<SpacingZone::Gap>(&zone.kind);
    const bool vertical =
        gap ? gap->betweenColumns : std::get<SpacingZone::Margin>(zone.kind).inward.dx != 0;
    return BarHandle(zone.rect, vertical);
}

// 0 inside the rectangle; outside, the length of the per-axis overshoot.
double distance(const Rect& r, Point p) {
    // At most one difference per axis is positive. For a rectangle spanning x 10 to 20 and y 10 to
    // 20, the point (23, 24) gives dx 3, dy 4 and distance 5.
    const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
    const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
    return std::hypot(dx, dy);
}

} // namespace

GrabLayer::GrabLayer(UI& ui, Screens& screens)
    : ui_(ui)
    , screens_(screens)
    , panel_(ui.makePanel())
    , ghostPanel_(ui.makePanel()) {
    panel_->setLevel(layerLevel);
    panel_->setIgnoresMouseEvents(false);
    panel_->setAcceptsMouseMovedEvents(true);
    // Capturing `this` relies on the layer staying at one address, which the deleted copy
    // operations ensure.
    panel_->onMouse = [this](MouseEventType type, Point point) { mouse(type, point); };
    ghostPanel_->setFrame({0, 0, ghostSide, ghostSide});
    ghostPanel_->setLevel(ghostLevel);
    ghostPanel_->setIgnoresMouseEvents(true);
}

void GrabLayer::show(const std::vector<Rect>& slots, const Rect& area) {
    slots_.clear();
    for (const Rect& slot : slots) {
        // With the area's corner at (100, 25), a slot at (110, 40) becomes (10, 15), the same
        // space in which mouse points are compared.
        slots_.push_back(slot.offsetBy(-area.minX(), -area.minY()));
    }
    std::vector<SpacingZone> zones = SpacingZone::zones(slots_, {0, 0, area.width, area.height});

    // A hidden panel takes this path even for an unchanged card, since only rebuild() orders it to
    // the front.
    if (!panel_->isVisible() || outlines_.size() != slots_.size() || !sameKinds(zones, zones_)) {
        rebuild(area, std::move(zones));
        return;
    }
    // The same card shape: move what is drawn. The area can differ (another screen with the
    // same layout), so the panel follows it.
    const Rect frame = flipped(area, primaryScreenTop(screens_));
    if (panel_->frame() != frame) {
        panel_->setFrame(frame);
    }
    outlines_ = slots_;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].setFrame(buttonFrame(slots_[i]));
    }
    zones_ = std::move(zones);
    // Only corners are moved here; bars get their new position from highlight() below, which
    // centres each one on its zone again.
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        if (auto* corner = std::get_if<CornerHandle>(&handles_[i])) {
            corner->move(std::get<SpacingZone::Corner>(zones_[i].kind).at);
        }
    }
    highlight(hoveredZone_);
}

void GrabLayer::rebuild(const Rect& area, std::vector<SpacingZone> zones) {
    panel_->setFrame(flipped(area, primaryScreenTop(screens_)));
    outlines_ = slots_;
    buttons_.clear();
    for (const Rect& slot : slots_) {
        buttons_.emplace_back(buttonFrame(slot));
    }
    // The new buttons start unlit, and so does the hover: the next move lights the button that
    // is under the pointer now.
    hoveredButton_.reset();
    zones_ = std::move(zones);
    handles_.clear();
    for (const SpacingZone& zone : zones_) {
        handles_.push_back(makeHandle(zone));
    }
    // Publishes the scene, with the label again when an adjustment is running.
    labelShown_ = adjusting_.has_value();
    highlight(hoveredZone_);
    panel_->orderFrontRegardless();
}

void GrabLayer::hide() {
    panel_->orderOut();
    ghostPanel_->orderOut();
    press_.reset();
    adjusting_.reset();
    hoveredZone_.reset();
    hoveredButton_.reset();
    labelShown_ = false;
    // Slots, zones and handles stay filled after hiding. show() rebuilds while the panel is not
    // visible, so the old drawing and its lit states are replaced before it appears again.
    publish();
}

void GrabLayer::showValue(const std::string& text) {
    // The spaces are measured with the text, which gives the label box its side padding.
    labelText_ = "  " + text + "  ";
    const Point pointer = panel_->canvasPoint(screens_.pointerLocation());
    labelFrame_ = {{pointer.x + labelOffset, pointer.y + labelOffset},
                   ui_.textSize(labelText_, 12, FontWeight::medium)};
    labelShown_ = true;
    publish();
}

void GrabLayer::setGhost(std::optional<Image> image) {
    Scene scene;
    if (image) {
        scene.add(ImageShape{{0, 0, ghostSide, ghostSide}, *image});
    }
    // The scene is replaced even without an image, so an earlier icon does not linger.
    ghostPanel_->setScene(std::move(scene));
}

void GrabLayer::followPointer() {
    const Point pointer = screens_.pointerLocation();
    // No flip is needed, as the pointer and the panel origin share the screens' convention: a
    // pointer at (300, 200) gives the origin (276, 176).
    ghostPanel_->setFrameOrigin({pointer.x - ghostSide / 2, pointer.y - ghostSide / 2});
}

std::optional<int> GrabLayer::zoneIndex(Point point) const {
    std::optional<int> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const Rect& r = zones_[i].rect;
        if (!grown(r, zoneTolerance).contains(point)) {
            continue;
        }
        const double d = distance(r, point);
        // The strict comparison keeps the earlier zone on a tie. A point inside two overlapping
        // zones has distance 0 to both, so the order of zones_ decides.
        if (!best || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

void GrabLayer::highlight(std::optional<int> index) {
    // A remembered zone can outlast a rebuild with fewer zones; it no longer names one.
    if (index && (*index < 0 || *index >= static_cast<int>(zones_.size()))) {
        index.reset();
    }
    hoveredZone_ = index;
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        // An empty index equals no number, so passing none unlights every handle.
        const bool lit = index == static_cast<int>(i);
        if (auto* corner = std::get_if<CornerHandle>(&handles_[i])) {
            corner->setHighlighted(lit);
        } else {
            std::get<BarHandle>(handles_[i]).highlight(lit, zones_[i].rect);
        }
    }
    // Publishes even when the index is unchanged, which show() needs after moving outlines and
    // buttons.
    publish();
}

void GrabLayer::hoverButton(std::optional<int> index) {
    // mouseMoved() calls this on every hover move, so the early return avoids composing an
    // identical scene each time.
    if (index == hoveredButton_) {
        return;
    }
    hoveredButton_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].setHighlighted(index == static_cast<int>(i));
    }
    publish();
}

std::optional<int> GrabLayer::buttonIndex(Point point) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (grown(buttons_[i].frame(), buttonTolerance).contains(point)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Composes from back to front: outlines, buttons, handles, then the label above them all.
void GrabLayer::publish() {
    Scene scene;
    for (const Rect& outline : outlines_) {
        scene.add(RoundedRect{outline, 16, CornerCurve::continuous, Color::white(0.04),
                              Border{2, Color::white(0.45)}, std::nullopt});
        // Radius 14 is the outer 16 less the inset of 2, which keeps the dark line parallel to the
        // white one around the corners.
        scene.add(RoundedRect{outline.insetBy(2, 2), 14, CornerCurve::continuous, Color::clear(),
                              Border{1.5, contourColor}, std::nullopt});
    }
    for (const MoveButton& button : buttons_) {
        button.draw(scene);
    }
    for (const Handle& handle : handles_) {
        std::visit([&scene](const auto& h) { h.draw(scene); }, handle);
    }
    if (labelShown_) {
        scene.add(RoundedRect{labelFrame_, 6, CornerCurve::circular, DropGrid::accent, Border{},
                              std::nullopt});
        scene.add(TextShape{labelFrame_, labelText_, 12, FontWeight::medium, Color::white(),
                            TextAlignment::center});
    }
    panel_->setScene(std::move(scene));
}

void GrabLayer::mouse(MouseEventType type, Point point) {
    switch (type) {
    case MouseEventType::leftMouseDown:
        mouseDown(point);
        return;
    case MouseEventType::leftMouseDragged:
        mouseDragged(point);
        return;
    case MouseEventType::leftMouseUp:
        mouseUp();
        return;
    case MouseEventType::mouseMoved:
        mouseMoved(point);
        return;
    }
}

void GrabLayer::mouseDown(Point point) {
    // Buttons come first: a button inside a spacing zone still grabs its window.
    if (const std::optional<int> button = buttonIndex(point)) {
        press_.press(button, point);
        return;
    }
    std::optional<int> zone;
    // The lit zone wins within its wider tolerance even where another is nearer, so the press
    // takes the zone shown as highlighted.
    if (hoveredZone_ && *hoveredZone_ < static_cast<int>(zones_.size()) &&
        grown(zones_[static_cast<std::size_t>(*hoveredZone_)].rect, hoveredZoneTolerance)
            .contains(point)) {
        zone = hoveredZone_;
    } else {
        zone = zoneIndex(point);
    }
    if (!zone) {
        std::optional<int> slot;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].insetBy(slotEdge, slotEdge).contains(point)) {
                slot = static_cast<int>(i);
                break;
            }
        }
        // `slot` is still empty when the press lies near a slot's edge or outside every slot;
        // press_ then gets no item.
        press_.press(slot, point);
        return;
    }
    const SpacingZone& z = zones_[static_cast<std::size_t>(*zone)];
    Vector grow;
    if (const auto* margin = std::get_if<SpacingZone::Margin>(&z.kind)) {
        grow = margin->inward;
    } else if (const auto* corner = std::get_if<SpacingZone::Corner>(&z.kind)) {
        grow = corner->inward;
    } else if (std::get<SpacingZone::Gap>(z.kind).betweenColumns) {
        // Dragging away from the gap's middle counts as growth on either side. With midX 200, a
        // press at 204 gives +1 and one at 196 gives -1, so pulling left from there reports a
        // positive amount.
        grow = {point.x >= z.rect.midX() ? 1.0 : -1.0, 0};
    } else {
        grow = {0, point.y >= z.rect.midY() ? 1.0 : -1.0};
    }
    // Keeps a copy of the kind, not the zone's index, so a show() during the drag can replace
    // zones_ without changing what is being adjusted.
    adjusting_ = Adjustment{z.kind, grow};
    adjustFrom_ = point;
    if (onAdjustBegin) {
        onAdjustBegin();
    }
}

void GrabLayer::mouseDragged(Point point) {
    if (adjusting_) {
        // A local copy, because the callback receives the kind by reference and may call hide(),
        // which clears adjusting_.
        const Adjustment adjustment = *adjusting_;
        if (onAdjust) {
            // Reports the total since the press, not a step since the last event. A right margin
            // has grow (-1, 0), so dragging from x 500 to 490 yields 10 on x and nothing on y.
            onAdjust(adjustment.kind, {adjustment.grow.dx * (point.x - adjustFrom_.x),
                                       adjustment.grow.dy * (point.y - adjustFrom_.y)});
        }
        return;
    }
    // On false, neither the ghost nor the owner hears of the movement.
    if (!press_.drag(point, onDragStart)) {
        return;
    }
    followPointer();
    if (onDragMove) {
        onDragMove();
    }
}

void GrabLayer::mouseUp() {
    if (adjusting_) {
        // Cleared before onAdjustEnd, so an owner that calls show() from the callback does not
        // bring the label back through rebuild().
        adjusting_.reset();
        labelShown_ = false;
        publish();
        if (onAdjustEnd) {
            onAdjustEnd();
        }
        return;
    }
    if (press_.dragging()) {
        ghostPanel_->orderOut();
        if (onDrop) {
            onDrop();
        }
    }
    // Reset only after onDrop, so pressed() can still tell the callback which slot was dragged. A
    // press that never became a drag also ends here, without a callback.
    press_.reset();
}

void GrabLayer::mouseMoved(Point point) {
    if (adjusting_ || press_.dragging()) {
        return;
    }
    if (const std::optional<int> button = buttonIndex(point)) {
        // Buttons take precedence over zones as in mouseDown(), so what lights up matches what a
        // press would grab.
        hoverButton(button);
        if (hoveredZone_) {
            highlight(std::nullopt);
        }
        return;
    }
    hoverButton(std::nullopt);
    const std::optional<int> zone = zoneIndex(point);
    if (!zone) {
        // highlight() publishes on every call, so it is skipped when no zone was lit.
        if (hoveredZone_) {
            highlight(std::nullopt);
        }
    } else if (zone != hoveredZone_) {
        highlight(zone);
    }
}

std::ostream& operator<<(std::ostream& out, const GrabLayer::Adjustment& adjustment) {
    return out << adjustment.kind << " grow " << adjustment.grow;
}

} // namespace vesk
