// Application and resize events: debounced synchronisation after application changes, and the
// split of the current card following a window the user resizes.
#include "engine/controller.h"
#include "engine/resize_split.h"

#include <algorithm>

namespace vesk {

// Turns notifications about applications and windows into delayed work on the controller. Changes
// that may need a sync share one timer, pendingSync_, so a newer one replaces the one still
// waiting. If it fires before quietUntil_ has passed, it is armed again, and the later run syncs
// only when the set of windows differs from the deck. Resizes take another path: windowResized
// gathers them into a tick, applyResize turns the latest frame into a new split and moves the
// neighbours, and settle finally places the resized window and saves.
void Controller::appChanged(ProcessId pid) {
    auto active = platform_.workspace.activeApplication();
    if (!active || active->pid != pid) {
        // Background applications are taken in by the next activation or space change.
        return;
    }
    pendingSync_.cancel();
    pendingSync_ = platform_.dispatch.after(appChangeDelay, weakly([pid](Controller& self) {
                                                // The comparison is strict, so a callback that fires
                                                // exactly at quietUntil_ still counts as quiet.
                                                if (self.now() > self.quietUntil_) {
                                                    self.sync(pid);
                                                } else {
                                                    self.syncAfterQuiet();
                                                }
                                            }));
}

void Controller::windowDestroyed(ProcessId) {
    // Unlike other changes of a background application, a closed window cannot wait for the
    // next activation: its card would show a hole until then, and every switch would spend
    // writes on a window that is gone.
    pendingSync_.cancel();
    pendingSync_ = platform_.dispatch.after(appChangeDelay, weakly([](Controller& self) {
                                                if (!(self.now() > self.quietUntil_)) {
                                                    self.syncAfterQuiet();
                                                    return;
                                                }
                                                // The active application is looked up when the delay
                                                // ends, so a switch made in the meantime is
                                                // respected. It need not be the one whose window
                                                // closed.
                                                self.sync(self.activePid());
                                            }));
}

std::optional<ProcessId> Controller::activePid() const {
    auto active = platform_.workspace.activeApplication();
    return active ? std::optional<ProcessId>(active->pid) : std::nullopt;
}

// Arms itself again every appChangeDelay until the quiet time is over, then syncs only if the
// window list really changed.
void Controller::syncAfterQuiet() {
    pendingSync_.cancel();
    pendingSync_ = platform_.dispatch.after(appChangeDelay, weakly([](Controller& self) {
                                                if (!(self.now() > self.quietUntil_)) {
                                                    self.syncAfterQuiet();
                                                    return;
                                                }
                                                if (self.windowListChanged()) {
                                                    self.sync(self.activePid());
                                                }
                                            }));
}

// Answers false whenever no comparison can be made: while paused, on a space that is not a
// desktop, or when the window list cannot be read. A space without a deck counts as knowing no
// windows, so one listed window is already a change.
bool Controller::windowListChanged() {
    if (paused_) {
        return false;
    }
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return false;
    }
    const std::optional<std::vector<WindowNumber>> listed = windows_.list();
    if (!listed) {
        return false;
    }
    auto deck = decks_.find(space);
    const std::vector<WindowNumber> known =
        deck == decks_.end() ? std::vector<WindowNumber>{} : deck->second.allWindows();
    // Sets ignore order and duplicates: a list of 3, 5 against a deck holding 5, 3 is no change.
    return std::set<WindowNumber>(listed->begin(), listed->end()) !=
           std::set<WindowNumber>(known.begin(), known.end());
}

void Controller::windowResized(WindowNumber window) {
    if (paused_) {
        return;
    }
    // Notifications for a window are ignored up to and including its time in placedUntil_; a
    // window without an entry passes.
    if (auto placed = placedUntil_.find(window);
        placed != placedUntil_.end() && !(now() > placed->second)) {
        return;
    }
    // Only the first notification starts the tick. Later ones replace the window but do not push
    // the timer back, so a continuous drag is still followed at a steady pace.
    const bool waiting = pendingResize_.has_value();
    pendingResize_ = window;
    if (!waiting) {
        resizeTick_ = platform_.dispatch.after(resizeTick, weakly([](Controller& self) {
                                                   auto latest = self.pendingResize_;
                                                   // Cleared before the resize is applied, so that a
                                                   // notification arriving afterwards starts a new
                                                   // tick.
                                                   self.pendingResize_.reset();
                                                   if (latest) {
                                                       self.applyResize(*latest);
                                                   }
                                               }));
    }
}

void Controller::applyResize(WindowNumber window) {
    // During a hold the aimed screen stays as it is; otherwise it follows the resized window.
    if (!holding_) {
        aim(windows_.screen(window));
    }
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return;
    }
    // A card with one window has no neighbour to take up the change, so it is left alone.
    Card* card = currentCard(space);
    if (card == nullptr || card->windows.size() < 2) {
        return;
    }
    const auto shown = visible_.find(space);
    if (shown == visible_.end() || !shown->second.contains(window)) {
        return;
    }
    const auto position = std::find(card->windows.begin(), card->windows.end(), window);
    if (position == card->windows.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(position - card->windows.begin());
    auto actual = windows_.frame(window);
    if (!actual) {
        return;
    }
    const Rect rect = usableArea();
    auto split = splitAfterResize(*card, index, *actual, rect, effectiveSpacing(*card, spacing()));
    if (!split || *split == card->split) {
        return;
    }

    // The old frames must be computed before the split is overwritten, since place is given both
    // the new and the old frame of each neighbour.
    const std::vector<Rect> before = slotFrames(*card, rect);
    card->split = *split;
    const Card updated = *card;
    const std::vector<Rect> after = slotFrames(updated, rect);
    // The neighbours follow at once; the window under the user's pointer is left alone until
    // the resize settles.
    for (std::size_t i = 0; i < updated.windows.size(); ++i) {
        if (i == index || i >= before.size() || i >= after.size()) {
            continue;
        }
        place(updated.windows[i], after[i], before[i]);
    }

    // Each new split restarts the wait, so settle runs settleDelay after the last one.
    resizeSettle_.cancel();
    resizeSettle_ = platform_.dispatch.after(
        settleDelay,
        weakly([space, window, rect](Controller& self) { self.settle(space, window, rect); }));
}

// Looks the card and window up again, because either may have changed during the delay. The area
// is the one measured at the resize.
void Controller::settle(SpaceId space, WindowNumber window, Rect area) {
    const Card* card = currentCard(space);
    if (card == nullptr) {
        return;
    }
    const auto position = std::find(card->windows.begin(), card->windows.end(), window);
    if (position == card->windows.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(position - card->windows.begin());
    const std::vector<Rect> slots = slotFrames(*card, area);
    if (index >= slots.size()) {
        return;
    }
    // The window snaps to the slot its split gives it, and the deck is saved here once instead of
    // on every tick.
    place(window, slots[index]);
    save();
}

} // namespace vesk
