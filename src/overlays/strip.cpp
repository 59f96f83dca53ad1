// Card strip: row geometry, layout miniatures, highlight, drop mark, fades and row mouse handling.
#include "overlays/strip.h"

#include "overlays/drop_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

namespace vesk {
namespace {

// Lays out a column of card rows in one panel and turns presses on them into clicks and drags.
// show stores the cards and picks a scale, render turns them into the shapes in rows_ and the
// frames in iconFrames_, and publish puts the highlight before those shapes and the drop mark
// after them in the scene it hands to the panel. select and markTarget change only the highlight
// or the mark, so they publish again without rendering. Drop targets and mouse presses both find
// their row through rowIndex, which must use the same margin and scaled row height as render.
constexpr double panelWidth = 150;
constexpr double columnWidth = 130;
constexpr double columnLeft = 10;
constexpr double rowHeight = 75;
constexpr double edgeMargin = 10; // above the first row and below the last
constexpr double rightInset = 16;
constexpr double iconSide = 57;
constexpr double miniatureMaxWidth = 122;
constexpr int stripLevel = 4;

constexpr double fadeIn = 0.1;
constexpr double fadeOut = 0.15;
constexpr double highlightMove = 0.08;

// The slot rectangles of a layout miniature drawn in D, 2 points between neighbours.
std::vector<Rect> miniatureSlots(Layout layout, Point split, const Rect& d) {
    // The gap comes off before the split is applied, so u + 2 + u2 is exactly the width: 118
    // points split at 0.5 give 58 + 2 + 58.
    const double u = split.x * (d.width - 2);
    const double v = split.y * (d.height - 2);
    const double u2 = d.width - 2 - u;
    const double v2 = d.height - 2 - v;
    const double x = d.minX();
    const double y = d.minY();
    switch (layout) {
    case Layout::full:
        return {d};
    case Layout::sideBySide:
        return {{x, y, u, d.height}, {x + u + 2, y, u2, d.height}};
    case Layout::stacked:
        return {{x, y, d.width, v}, {x, y + v + 2, d.width, v2}};
    case Layout::twoOverOne:
        return {{x, y, u, v}, {x + u + 2, y, u2, v}, {x, y + v + 2, d.width, v2}};
    case Layout::oneAndTwo:
        return {{x, y, u, d.height}, {x + u + 2, y, u2, v}, {x + u + 2, y + v + 2, u2, v2}};
    case Layout::columns: {
        const double w = d.width - 4;
        // Here the split holds two dividers: x places the first between 0 and 2/3 of the width, y
        // the second between 1/3 and the end. Both at 0.5 give 1/3 and 2/3, so equal columns. With
        // x = 1 and y = 0 the second would fall before the first; max then leaves the middle
        // column zero width instead of a negative one.
        const double a = split.x * 2.0 / 3.0 * w;
        const double b = std::max((2 * split.y + 1) / 3.0 * w, a);
        return {
            {x, y, a, d.height}, {x + a + 2, y, b - a, d.height}, {x + b + 4, y, w - b, d.height}};
    }
    case Layout::grid:
        return {{x, y, u, v},
                {x + u + 2, y, u2, v},
                {x, y + v + 2, u, v2},
                {x + u + 2, y + v + 2, u2, v2}};
    }
    return {};
}

void addImage(std::vector<Shape>& shapes, const Rect& frame, const std::optional<Image>& image) {
    if (image) {
        shapes.emplace_back(std::in_place_type<ImageShape>, frame, *image);
    }
}

} // namespace

Strip::Strip(UI& ui)
    : panel_(ui.makePanel())
    , ui_(ui) {
    panel_->setIgnoresMouseEvents(true);
    panel_->setLevel(stripLevel);
    panel_->onMouse = [this](MouseEventType type, Point point) { mouse(type, point); };
}

void Strip::show(std::vector<Card> cards, int current, NewCardRow newCardRow,
                 const Screen& screen) {
    cards_ = std::move(cards);
    current_ = current;
    newCardRow_ = newCardRow == NewCardRow::shown;
    screenSize_ = screen.frame.size();
    // Cleared so that the completion of a fade-out still running does not order out the strip just
    // shown again.
    hiding_ = false;

    const Rect& v = screen.visibleFrame;
    const auto rows = static_cast<double>(cards_.size() + (newCardRow_ ? 1 : 0));
    // Ten rows need 750 points; in a visible height of 700 the scale becomes (700 - 20 - 32) / 750
    // = 0.864 and a row 64.8 points high.
    const double h = rows * rowHeight;
    // No rows: nothing to fit, and the quotient would not be a number.
    scale_ = h > 0 ? std::min((v.height - 2 * edgeMargin - 32) / h, 1.0) : 1.0;

    const double height = h * scale_ + 2 * edgeMargin;
    panel_->setFrame(
        {v.maxX() - panelWidth - rightInset, v.midY() - height / 2, panelWidth, height});

    // Must come before render, which stores ink_ in the shapes it builds.
    applyColors();
    render();

    if (!panel_->isVisible()) {
        panel_->setAlpha(0);
    }
    panel_->orderFrontRegardless();
    panel_->animateAlpha(1, fadeIn, nullptr);
}

void Strip::select(int index) {
    // iconFrames_ has an entry for each card but none for the new-card row, so that row cannot be
    // selected here.
    if (!panel_->isVisible() || hiding_ || index == current_ || index < 0 ||
        index >= static_cast<int>(iconFrames_.size())) {
        return;
    }
    current_ = index;
    publish(highlightMove);
}

void Strip::hide() {
    if (!panel_->isVisible() || hiding_) {
        return;
    }
    hiding_ = true;
    panel_->animateAlpha(0, fadeOut, [this] {
        if (hiding_) {
            panel_->orderOut();
        }
    });
}

std::optional<Strip::Target> Strip::target(Point screenPoint) const {
    if (!panel_->isVisible() || !panel_->frame().contains(screenPoint)) {
        return std::nullopt;
    }
    const std::optional<int> n = rowIndex(panel_->canvasPoint(screenPoint));
    if (!n) {
        return std::nullopt;
    }
    const auto count = static_cast<int>(cards_.size());
    if (*n >= 0 && *n < count) {
        return Target::card(*n);
    }
    // Without a new-card row the bottom margin can also give n == count, so the index alone does
    // not decide.
    if (*n == count && newCardRow_) {
        return Target::newCard();
    }
    return std::nullopt;
}

void Strip::markTarget(std::optional<Target> target) {
    if (!target) {
        dropMark_.reset();
    } else {
        const int n =
            target->row == Target::Row::newCard ? static_cast<int>(cards_.size()) : target->index;
        const double r = rowHeight * scale_;
        dropMark_ = Rect{columnLeft, r * n + edgeMargin, columnWidth, r}.insetBy(2, 2);
    }
    publish();
}

void Strip::applyColors() {
    dark_ = ui_.appearance() == Appearance::dark;
    ink_ = dark_ ? Color::white() : Color::black();
}

void Strip::render() {
    rows_.clear();
    iconFrames_.clear();
    // The mark's frame was computed for the previous rows and scale, so an owner that still wants
    // it calls markTarget again after show.
    dropMark_.reset();
    const double r = rowHeight * scale_;

    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const Card& card = cards_[i];
        const double y0 = r * static_cast<double>(i) + edgeMargin;
        if (card.icons.size() < 2) {
            const double s = iconSide * scale_;
            const Rect frame{(columnWidth - s) / 2 + columnLeft, y0 + (r - s) / 2, s, s};
            // Pushed even when there is no image to draw: iconFrames_ must keep the same indices
            // as cards_ for the highlight to frame the right row.
            iconFrames_.push_back(frame);
            addImage(rows_, frame, card.icons.empty() ? std::nullopt : card.icons.front());
            continue;
        }
        // At scale 1 this is 75 - 12 = 63 points. A 1440 × 900 screen then gives a width of 100.8,
        // while 2560 × 1080 would give 149.3 and is held to 122.
        const double m = r - 12 * scale_;
        // A screen without height has no aspect ratio; the widest miniature stands in.
        const double w =
            screenSize_.height > 0
                ? std::min(screenSize_.width * m / screenSize_.height, miniatureMaxWidth)
                : miniatureMaxWidth;
        const Rect frame{(columnWidth - w) / 2 + columnLeft, y0 + (r - m) / 2, w, m};
        iconFrames_.push_back(frame);
        const std::vector<Rect> slots =
            miniatureSlots(card.layout, card.split, frame.insetBy(2, 2));
        // The number of icons need not match the layout: surplus icons are dropped, and slots
        // beyond the last icon entry get no box.
        const std::size_t drawn = std::min(card.icons.size(), slots.size());
        for (std::size_t j = 0; j < drawn; ++j) {
            const Rect& slot = slots[j];
            rows_.push_back(RoundedRect{slot, 5 * scale_, CornerCurve::continuous,
                                        ink_.withAlpha(0.1), Border{1, ink_.withAlpha(0.25)},
                                        std::nullopt});
            const double side = 0.75 * std::min(slot.width, slot.height);
            addImage(rows_, {slot.midX() - side / 2, slot.midY() - side / 2, side, side},
                     card.icons[j]);
        }
    }

    if (newCardRow_) {
        const double s = iconSide * scale_;
        const Rect frame{(columnWidth - s) / 2 + columnLeft,
                         r * static_cast<double>(cards_.size()) + edgeMargin + (r - s) / 2, s, s};
        rows_.push_back(RoundedRect{frame, 12 * scale_, CornerCurve::circular, Color::clear(),
                                    Border{1.5, ink_.withAlpha(0.5)}, std::nullopt});
        rows_.push_back(SymbolShape{frame.insetBy(0.3 * s, 0.3 * s), "plus", "Ayrı kart",
                                    ink_.withAlpha(0.8), std::nullopt, FontWeight::regular});
    }
    publish();
}

// Does not check the index; publish does so before calling. At scale 1 a 57-point icon gets a
// 70-point frame.
Rect Strip::highlightFrame(int index) const {
    const double grow = 6.5 * scale_;
    return iconFrames_[static_cast<std::size_t>(index)].insetBy(-grow, -grow);
}

void Strip::publish(double duration) {
    Scene scene;
    // An index outside the rows (the owner never passes one) draws no highlight.
    if (current_ >= 0 && current_ < static_cast<int>(iconFrames_.size())) {
        scene.add(RoundedRect{highlightFrame(current_), 15 * scale_, CornerCurve::continuous,
                              ink_.withAlpha(dark_ ? 0.18 : 0.07),
                              Border{1, ink_.withAlpha(dark_ ? 0.35 : 0.14)}, std::nullopt});
    }
    // Copied, not moved, because the next select or markTarget publishes the same rows again.
    scene.shapes.insert(scene.shapes.end(), rows_.begin(), rows_.end());
    if (dropMark_) {
        scene.add(RoundedRect{*dropMark_, 14 * scale_, CornerCurve::continuous,
                              DropGrid::accent.withAlpha(0.3), Border{2.5, DropGrid::accent},
                              std::nullopt});
    }
    if (duration > 0) {
        panel_->animateScene(std::move(scene), duration);
    } else {
        panel_->setScene(std::move(scene));
    }
}

std::optional<int> Strip::rowIndex(Point canvasPoint) const {
    // Truncation puts the top margin in row 0: y = 4 gives -6 / 75 = -0.08, which becomes 0.
    // Points a full row or more above the first row give negative numbers, which the callers
    // reject.
    const double n = std::trunc((canvasPoint.y - edgeMargin) / (rowHeight * scale_));
    // A degenerate scale gives no number or one beyond any row.
    if (!std::isfinite(n) || std::abs(n) > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(n);
}

void Strip::mouse(MouseEventType type, Point point) {
    switch (type) {
    case MouseEventType::leftMouseDown: {
        const std::optional<int> n = rowIndex(point);
        // The new-card row takes drops but no presses: its index equals the card count, so no item
        // is recorded and the drag and release that follow do nothing.
        const bool onCardRow = n && *n >= 0 && *n < static_cast<int>(cards_.size());
        press_.press(onCardRow ? n : std::nullopt, point);
        return;
    }
    case MouseEventType::leftMouseDragged:
        // The event that crosses the threshold calls onDragStart inside drag and then onDragMove
        // as well.
        if (press_.drag(point, onDragStart) && onDragMove) {
            onDragMove();
        }
        return;
    case MouseEventType::leftMouseUp:
        if (const std::optional<int> row = press_.item()) {
            // Once a press has become a drag it ends as a drop, even if the pointer returned to
            // where it started. The reset comes after the callbacks, so dragging() and
            // pressedRow() still describe the press while they run.
            if (press_.dragging()) {
                if (onDrop) {
                    onDrop();
                }
            } else if (onClick) {
                onClick(*row);
            }
        }
        press_.reset();
        return;
    case MouseEventType::mouseMoved:
        return;
    }
}

std::ostream& operator<<(std::ostream& out, const Strip::Target& target) {
    if (target.row == Strip::Target::Row::newCard) {
        return out << "newCard";
    }
    return out << "card(" << target.index << ")";
}

} // namespace vesk
