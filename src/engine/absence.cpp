// Windows that only seem to vanish or escape: held cards while a window manager is replaced or
// the screens change, parks done again for windows that show themselves, one deck per window
// and the deck of a renamed display.
#include "engine/controller.h"
#include "platform/formatted.h"

#include <algorithm>
#include <limits>

namespace vesk {

std::vector<WindowNumber> Controller::heldAbsent(SpaceId space,
                                                 const std::vector<WindowNumber>& before,
                                                 const std::set<WindowNumber>& present) {
    std::vector<WindowNumber> missing;
    for (WindowNumber window : before) {
        // An application the user stopped managing takes its windows along at once.
        if (!present.contains(window) && !windows_.isExcluded(window)) {
            missing.push_back(window);
        }
    }
    if (missing.empty()) {
        return {};
    }
    const double t = now();
    // One window leaving alone is a window closed. Several at once, or any right after a screen
    // change, is what a window manager's restart or a monitor change looks like; they leave
    // only once they have stayed away past the grace.
    const bool together =
        missing.size() > 1 || (screensChangedAt_ && t - *screensChangedAt_ < vanishGrace);
    const auto shown = visible_.find(space);
    std::vector<WindowNumber> held;
    std::vector<WindowNumber> newlyHeld;
    double earliest = std::numeric_limits<double>::infinity();
    for (WindowNumber window : missing) {
        const bool parked = shown == visible_.end() || !shown->second.contains(window);
        const bool moving = parked || revealing_.contains(window);
        if (moving && windows_.isMinimized(window)) {
            // Minimized by a park, or a return the window manager has not carried out yet:
            // the minimize is this program's, not the user's.
            held.push_back(window);
            continue;
        }
        auto since = missingSince_.find(window);
        if (since == missingSince_.end()) {
            // A window being parked or brought back that the window system still describes
            // may have been read in between (muffin left it minimized at the listing and
            // restored it by the look after): held like a vanishing, not taken for closed.
            if (!together && !(moving && windows_.isKnown(window))) {
                revealing_.erase(window);
                continue;
            }
            since = missingSince_.emplace(window, t).first;
            newlyHeld.push_back(window);
        }
        if (t - since->second < vanishGrace) {
            held.push_back(window);
            earliest = std::min(earliest, since->second);
        } else {
            missingSince_.erase(since);
            revealing_.erase(window);
        }
    }
    if (!newlyHeld.empty()) {
        std::string list;
        for (WindowNumber window : newlyHeld) {
            list += (list.empty() ? "" : ", ") + std::to_string(window);
        }
        logDeck(formatted("missing [%s]: cards kept for %g s", list.c_str(), vanishGrace));
    }
    if (earliest < std::numeric_limits<double>::infinity()) {
        // Confirms them gone (or back) once the grace has passed, whether or not anything else
        // happens meanwhile.
        absenceCheck_.cancel();
        absenceCheck_ =
            platform_.dispatch.after(earliest + vanishGrace - t + appChangeDelay,
                                     weakly([](Controller& self) { self.sync(self.activePid()); }));
    }
    return held;
}

void Controller::reparkEscaped(SpaceId space) {
    const auto deck = decks_.find(space);
    if (deck == decks_.end()) {
        return;
    }
    const auto shown = visible_.find(space);
    // The current card's windows are on screen by design, or about to be (a show is queued).
    const Card* card = currentCard(space);
    for (WindowNumber window : deck->second.allWindows()) {
        if ((shown != visible_.end() && shown->second.contains(window)) ||
            (card != nullptr && std::find(card->windows.begin(), card->windows.end(), window) !=
                                    card->windows.end()) ||
            !windows_.showsOnScreen(window)) {
            continue;
        }
        int& count = reparks_[window];
        if (count > reparkLimit) {
            continue;
        }
        if (count == reparkLimit) {
            // A window that keeps putting itself back is left there rather than fought.
            ++count;
            platform_.log.log(logSubsystem, logcategory::deck, LogLevel::error,
                              formatted("park %u: back on screen after %d parks; left there "
                                        "until its card is shown",
                                        static_cast<unsigned>(window), reparkLimit));
            continue;
        }
        ++count;
        logDeck(formatted("park %u again", static_cast<unsigned>(window)));
        windows_.park(window);
    }
}

void Controller::windowMoved(WindowNumber window) {
    if (paused_ || reparkCheck_.isPending()) {
        return;
    }
    // Windows on screen move and change all the time; only a parked one is checked.
    if (auto shown = visible_.find(windows_.activeSpace());
        shown != visible_.end() && shown->second.contains(window)) {
        return;
    }
    // Not pushed back by further moves: a window that moves all the time is still checked.
    reparkCheck_ =
        platform_.dispatch.after(reparkDelay, weakly([](Controller& self) { self.checkParks(); }));
}

void Controller::checkParks() {
    if (!(now() > quietUntil_)) {
        // The parks of the last show may still be under way.
        reparkCheck_ = platform_.dispatch.after(
            quietUntil_ - now() + reparkDelay, weakly([](Controller& self) { self.checkParks(); }));
        return;
    }
    // Only the list is read: the deck takes changes in at the next synchronisation.
    if (paused_ || !windows_.list()) {
        return;
    }
    reparkEscaped(windows_.activeSpace());
}

void Controller::screensChanged() {
    screensChangedAt_ = now();
    if (paused_) {
        return;
    }
    const Screen before = windows_.display;
    aimUnlessHolding();
    auto space = refresh(activePid());
    if (!space) {
        return;
    }
    // The parks stood where the old screens put them: a parked window that now shows, or that
    // the managed screen no longer holds, is parked anew on it; the current card is laid out
    // again when the managed screen changed or lost one of its windows.
    bool layOut = !(before == windows_.display);
    const std::set<WindowNumber>& shown = visible_[*space];
    for (WindowNumber window : decks_[*space].allWindows()) {
        const bool away = missingSince_.contains(window);
        if (shown.contains(window)) {
            layOut = layOut || away;
        } else if (away || windows_.showsOnScreen(window)) {
            windows_.park(window);
        }
    }
    if (layOut) {
        present(*space);
    }
}

void Controller::leaveOtherDecks(SpaceId space, const std::vector<WindowNumber>& taken) {
    if (taken.empty()) {
        return;
    }
    const std::set<WindowNumber> moving(taken.begin(), taken.end());
    for (auto& [other, deck] : decks_) {
        if (other == space) {
            continue;
        }
        std::vector<WindowNumber> staying = deck.allWindows();
        const std::size_t count = staying.size();
        std::erase_if(staying, [&](WindowNumber window) { return moving.contains(window); });
        if (staying.size() == count) {
            continue;
        }
        deck.sync(staying, std::nullopt);
        if (auto shown = visible_.find(other); shown != visible_.end()) {
            std::erase_if(shown->second,
                          [&](WindowNumber window) { return moving.contains(window); });
        }
    }
}

bool Controller::takeOverDeck(SpaceId space, const std::string& key) {
    const auto displays = platform_.spaces.displays();
    if (!displays) {
        return false;
    }
    std::set<SpaceId> offered;
    for (const DisplaySpaces& display : *displays) {
        offered.insert(display.spaces.begin(), display.spaces.end());
    }
    for (const auto& [other, otherKey] : spaceKey_) {
        if (other == space || otherKey != key || offered.contains(other)) {
            continue;
        }
        const SpaceId from = other; // the loop's reference goes with the erase
        decks_[space] = std::move(decks_[from]);
        visible_[space] = std::move(visible_[from]);
        spaceKey_[space] = key;
        decks_.erase(from);
        visible_.erase(from);
        spaceKey_.erase(from);
        spaceScreen_.erase(from);
        logDeck("space " + key + " taken over");
        return true;
    }
    return false;
}

} // namespace vesk
