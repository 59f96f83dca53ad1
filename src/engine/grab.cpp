// Grab mode: the strip and grab layer while fn is held, joining a card dragged from the strip,
// and dragging a window to a slot, another card or a card of its own.
#include "engine/controller.h"
#include "overlays/flip.h"

#include <algorithm>

namespace vesk {

// Shows the strip and the grab layer during a hold and carries two kinds of drag through to a
// changed deck. A card dragged from the strip is kept in dragSource_ from dragStarted to dropped;
// a window is kept in grabbed_ from grabStarted through grabMoved to grabDropped. Both drops
// change the deck through changeDeck, then read holding_ to decide whether the layers are shown
// again or hidden.
void Controller::beginHold() {
    aimAtPointer();
    holding_ = true;
    stripHide_.cancel();
    auto space = refresh();
    if (!space) {
        return;
    }
    showStrip(*space);
    // The strip takes mouse events during the hold, so its cards can be dragged; endHold or the
    // end of a drag turns this off again.
    strip_.panel().setIgnoresMouseEvents(false);
    showGrab(*space);
}

void Controller::endHold() {
    holding_ = false;
    // A drag may outlast the hold. The layers then stay up, and the drop hides them once it finds
    // holding_ false.
    if (dragSource_ || grabbed_) {
        return;
    }
    // Hiding the layer ends a spacing drag without its callback: the drag is ended here, so
    // the new spacing is laid out and saved at once.
    const bool adjusting = grab_.adjusting().has_value();
    strip_.panel().setIgnoresMouseEvents(true);
    strip_.hide();
    grab_.hide();
    if (adjusting) {
        endAdjust();
    }
}

// Clears the hovered slot and the slot list too. A later drop then finds no slot, and grabMoved
// sees differing frames and shows the grid again.
void Controller::hideGrid() {
    grid_.panel().orderOut();
    grid_.setHovered(std::nullopt);
    grid_.clearSlots();
}

void Controller::hideStripAfterDrag() {
    strip_.panel().setIgnoresMouseEvents(true);
    strip_.hide();
}

// Returns true only when the change was accepted, saved and presented. The refresh comes first, so
// the change works on a deck that matches the present windows.
bool Controller::changeDeck(const std::function<bool(Deck&)>& change) {
    aimUnlessHolding();
    const auto space = refresh();
    if (!space) {
        return false;
    }
    auto found = decks_.find(*space);
    if (found == decks_.end()) {
        return false;
    }
    // Changed on a copy: an operation that reports no change leaves the deck as it was.
    Deck deck = found->second;
    if (!change(deck)) {
        return false;
    }
    found->second = std::move(deck);
    save();
    present(*space);
    return true;
}

std::optional<Image> Controller::iconOf(WindowNumber window) const {
    auto icons = windows_.icons({window});
    return icons.empty() ? std::nullopt : icons.front();
}

void Controller::dragStarted(int row) {
    auto space = refresh();
    if (!space) {
        return;
    }
    const Deck& deck = decks_[*space];
    const int count = static_cast<int>(deck.cards.size());
    // The current card cannot be joined to itself, and both rows must exist before they are used
    // as indexes.
    if (row < 0 || row >= count || row == deck.current || deck.current < 0 ||
        deck.current >= count) {
        return;
    }
    const Card& current = deck.cards[static_cast<std::size_t>(deck.current)];
    const Card& dragged = deck.cards[static_cast<std::size_t>(row)];
    // A joined card holds at most four windows: 2 + 2 is accepted, 3 + 2 is refused before
    // dragSource_ is set, so the drop changes nothing.
    const std::size_t total = current.windows.size() + dragged.windows.size();
    if (dragged.windows.empty() || total > 4) {
        return;
    }
    // The card is remembered by its first window, not its row, because the refresh before the drop
    // may change the rows.
    dragSource_ = dragged.windows.front();
    grab_.hide();
    const Rect rect = usableArea();
    const Spacing effective = effectiveSpacing(current, spacing());
    const Layout layout = Layout::defaultLayout(static_cast<int>(total));
    grid_.show(
        layout.frames(rect, effective.gap, effective.margin, effective.marginY, neutralSplit), rect,
        iconOf(*dragSource_));
}

void Controller::dropped() {
    // Read before hideGrid, which clears the hovered slot.
    const std::optional<int> slot = grid_.hovered();
    hideGrid();
    if (!dragSource_ || !slot) {
        dragSource_.reset();
        if (!holding_) {
            hideStripAfterDrag();
        }
        return;
    }
    changeDeck([&](Deck& deck) {
        // The test is for a found card, not for a nonzero row, so row 0 is valid.
        auto index = deck.cardIndex(*dragSource_);
        return index && deck.absorb(*index, *slot);
    });
    // Reset only after changeDeck, whose callback still reads it.
    dragSource_.reset();
    if (holding_) {
        if (auto space = refresh()) {
            showStrip(*space);
            showGrab(*space);
        }
        return;
    }
    hideStripAfterDrag();
}

void Controller::grabStarted(int slot) {
    auto space = refresh();
    if (!space) {
        return;
    }
    const Card* card = currentCard(*space);
    if (card == nullptr || slot < 0 || slot >= static_cast<int>(card->windows.size())) {
        return;
    }
    grabbed_ = card->windows[static_cast<std::size_t>(slot)];
    grab_.setGhost(iconOf(*grabbed_));
    grab_.followPointer();
    grab_.ghostPanel().orderFrontRegardless();
    const Deck& deck = decks_[*space];
    // The extra row gives the window a place to be dropped as a card of its own.
    strip_.show(stripCards(deck), deck.current, NewCardRow::shown, windows_.display);
}

void Controller::grabMoved() {
    const Point pointer = platform_.screens.pointerLocation();
    // The strip takes precedence: slots on the screen are considered only when the pointer is over
    // no strip target.
    const auto target = strip_.target(pointer);
    strip_.markTarget(target);
    if (!target) {
        if (auto screen = screenTarget(pointer)) {
            // The grid is shown anew only when the frames differ; moving between slots of one
            // layout just changes the highlight.
            if (grid_.slots() != screen->frames) {
                grid_.show(screen->frames, usableArea(), std::nullopt);
            }
            grid_.setHovered(screen->slot);
            grid_.paint();
            return;
        }
    }
    hideGrid();
}

std::optional<Controller::ScreenTarget> Controller::screenTarget(Point point) {
    if (!grabbed_) {
        return std::nullopt;
    }
    const Card* card = currentCard(windows_.activeSpace());
    if (card == nullptr ||
        std::find(card->windows.begin(), card->windows.end(), *grabbed_) == card->windows.end()) {
        return std::nullopt;
    }
    const Rect rect = usableArea();
    const double top = primaryScreenTop(platform_.screens);
    const double nx = (point.x - rect.minX()) / rect.width;
    // The pointer's y grows upwards while the rectangle's grows downwards, so it is flipped. With
    // top 900, pointer y 700, minY 100 and height 800, ny is (900 - 700 - 100) / 800 = 0.125, near
    // the upper edge.
    const double ny = (top - point.y - rect.minY()) / rect.height;
    // Written so that a rectangle without area (not-a-number positions) gives no target.
    if (!(nx >= 0 && nx <= 1 && ny >= 0 && ny <= 1)) {
        return std::nullopt;
    }
    auto target =
        Layout::dropTarget(static_cast<int>(card->windows.size()), {nx, ny}, card->layout);
    if (!target) {
        return std::nullopt;
    }
    const Spacing effective = effectiveSpacing(*card, spacing());
    // The card's split is kept only within its own layout; another layout is previewed with the
    // neutral split.
    const Point split = target->layout == card->layout ? card->split : neutralSplit;
    return ScreenTarget{
        target->layout, target->slot,
        target->layout.frames(rect, effective.gap, effective.margin, effective.marginY, split)};
}

void Controller::grabDropped() {
    // The target is worked out afresh from the pointer, not taken from the last grabMoved.
    const Point pointer = platform_.screens.pointerLocation();
    const auto target = strip_.target(pointer);
    std::optional<ScreenTarget> onScreen;
    if (!target) {
        onScreen = screenTarget(pointer);
    }
    strip_.markTarget(std::nullopt);
    hideGrid();

    if (grabbed_ && onScreen) {
        changeDeck(
            [&](Deck& deck) { return deck.arrange(*grabbed_, onScreen->layout, onScreen->slot); });
    } else if (grabbed_ && target) {
        changeDeck([&](Deck& deck) {
            return target->row == Strip::Target::Row::card
                       ? deck.moveWindow(*grabbed_, target->index)
                       : deck.detach(*grabbed_);
        });
    }

    grabbed_.reset();
    // If the hold goes on and the refresh succeeds, the layers are drawn from the new deck.
    // Otherwise control falls through and both are hidden.
    if (holding_) {
        if (auto space = refresh()) {
            showStrip(*space);
            showGrab(*space);
            return;
        }
    }
    grab_.hide();
    hideStripAfterDrag();
}

} // namespace vesk
