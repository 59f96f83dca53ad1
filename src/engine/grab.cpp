// Grab mode: the strip and grab layer while fn is held, joining a card dragged from the strip,
// and dragging a window to a slot, another card or a card of its own.
#include "engine/controller.h"
#include "overlays/flip.h"

#include <algorithm>

namespace vesk {

// Turns a pointer drag into a deck edit: a start handler records a window number in dragSource or
// grabbed, the grid or strip marks where it would land, and the drop handler passes the edit to
// changeDeck. While either number is set, show() leaves the grab layer alone, so the drop handlers
// clear it and update the layers themselves. If fn is still held they redraw the strip and grab
// layer, otherwise they hide the strip.
void Controller::beginHold() {
    aim(windows.mouseScreen());
    holding = true;
    stripHide.cancel();
    auto space = refresh();
    if (!space) {
        return;
    }
    showStrip(*space);
    strip.panel().setIgnoresMouseEvents(false);
    showGrab(*space);
}

// The slots are cleared as well as the panel, because grabMoved calls grid.show only when the
// slots differ from the target's frames; leftover slots would keep a hidden grid from coming back.
void Controller::hideGrid() {
    grid.panel().orderOut();
    grid.setHovered(std::nullopt);
    grid.clearSlots();
}

void Controller::hideStripAfterDrag() {
    strip.panel().setIgnoresMouseEvents(true);
    strip.hide();
}

// The refresh comes first, so the change works on a deck that matches the present windows. A
// change that returns false is neither saved nor presented. Presenting is deferred through the
// dispatcher, so callers can still clear their drag state before show() runs.
void Controller::changeDeck(const std::function<bool(Deck&)>& change) {
    if (!holding) {
        aim(windows.mouseScreen());
    }
    auto space = refresh();
    if (space && change(decks[*space])) {
        save();
        present(*space);
    }
}

std::optional<Image> Controller::iconOf(WindowNumber window) const {
    auto icons = windows.icons({window});
    return icons.empty() ? std::nullopt : icons.front();
}

void Controller::dragStarted(int row) {
    auto space = refresh();
    if (!space) {
        return;
    }
    const Deck& deck = decks[*space];
    const int count = static_cast<int>(deck.cards.size());
    if (row < 0 || row >= count || row == deck.current || deck.current < 0 ||
        deck.current >= count) {
        return;
    }
    const Card& current = deck.cards[static_cast<std::size_t>(deck.current)];
    const Card& dragged = deck.cards[static_cast<std::size_t>(row)];
    const std::size_t total = current.windows.size() + dragged.windows.size();
    // Four windows is the limit for a joined card: 2 + 2 goes ahead, 3 + 2 stops here with no drag
    // recorded.
    if (dragged.windows.empty() || total > 4) {
        return;
    }
    // A window number is kept instead of the row, since a refresh during the drag can change the
    // cards; dropped() looks the card up again from it.
    dragSource = dragged.windows.front();
    grab.hide();
    const Rect rect = usableArea();
    const Spacing effective = effectiveSpacing(current, spacing());
    // The preview uses the layout for the combined count, so one window dragged onto a card of two
    // shows three slots, spaced like the current card.
    const Layout layout = Layout::defaultLayout(static_cast<int>(total));
    grid.show(layout.frames(rect, effective.gap, effective.margin, effective.marginY, neutralSplit),
              rect, iconOf(*dragSource));
}

void Controller::dropped() {
    // Read before hideGrid, which resets the hovered slot.
    const std::optional<int> slot = grid.hovered();
    hideGrid();
    if (!dragSource || !slot) {
        dragSource.reset();
        if (!holding) {
            hideStripAfterDrag();
        }
        return;
    }
    changeDeck([&](Deck& deck) {
        auto index = deck.cardIndex(*dragSource);
        return index && deck.absorb(*index, *slot);
    });
    dragSource.reset();
    if (holding) {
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
    grabbed = card->windows[static_cast<std::size_t>(slot)];
    grab.setGhost(iconOf(*grabbed));
    grab.followPointer();
    grab.ghostPanel().orderFrontRegardless();
    const Deck& deck = decks[*space];
    strip.show(stripCards(deck), deck.current, true, windows.display);
}

void Controller::grabMoved() {
    const Point pointer = platform_.screens.pointerLocation();
    const auto target = strip.target(pointer);
    strip.markTarget(target);
    if (!target) {
        if (auto screen = screenTarget(pointer)) {
            if (grid.slots() != screen->frames) {
                grid.show(screen->frames, usableArea(), std::nullopt);
            }
            grid.setHovered(screen->slot);
            grid.paint();
            return;
        }
    }
    hideGrid();
}

std::optional<Controller::ScreenTarget> Controller::screenTarget(Point point) {
    if (!grabbed) {
        return std::nullopt;
    }
    const Card* card = currentCard(windows.activeSpace());
    // The current card can change during a grab, so the window must still belong to it.
    if (card == nullptr ||
        std::find(card->windows.begin(), card->windows.end(), *grabbed) == card->windows.end()) {
        return std::nullopt;
    }
    const Rect rect = usableArea();
    const double top = primaryScreenTop(platform_.screens);
    // The pointer's y grows upward and the rectangle's downward, hence the flip. With top 1000, a
    // pointer y of 700 and a rectangle from 100 with height 800, ny is (1000 - 700 - 100) / 800 =
    // 0.25.
    const double nx = (point.x - rect.minX()) / rect.width;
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
    // An unchanged layout keeps the card's own split, so its preview matches the frames in use; a
    // different layout is previewed with the neutral split.
    const Point split = target->layout == card->layout ? card->split : neutralSplit;
    return ScreenTarget{
        target->layout, target->slot,
        target->layout.frames(rect, effective.gap, effective.margin, effective.marginY, split)};
}

void Controller::grabDropped() {
    const Point pointer = platform_.screens.pointerLocation();
    const auto target = strip.target(pointer);
    std::optional<ScreenTarget> onScreen;
    // The strip takes precedence over the screen, as in grabMoved, so the drop lands where the
    // last marking showed.
    if (!target) {
        onScreen = screenTarget(pointer);
    }
    strip.markTarget(std::nullopt);
    hideGrid();

    if (grabbed && onScreen) {
        changeDeck(
            [&](Deck& deck) { return deck.arrange(*grabbed, onScreen->layout, onScreen->slot); });
    } else if (grabbed && target) {
        changeDeck([&](Deck& deck) {
            return target->row == Strip::Target::Row::card
                       ? deck.moveWindow(*grabbed, target->index)
                       : deck.detach(*grabbed);
        });
    }

    // Cleared only now because the changes above dereference it, yet before the deferred show()
    // runs, which skips the grab layer while it is set.
    grabbed.reset();
    if (holding) {
        if (auto space = refresh()) {
            showStrip(*space);
            showGrab(*space);
            return;
        }
    }
    grab.hide();
    hideStripAfterDrag();
}

} // namespace vesk
