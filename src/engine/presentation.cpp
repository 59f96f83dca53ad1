// Refresh and presentation: folding the window list into the deck, showing the current card,
// aiming at a screen and switching cards.
#include "engine/controller.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace vesk {

namespace {

/// "[1, 2, 3]": window numbers as the deck log writes them.
template <typename Windows>
std::string describe(const Windows& windows) {
    std::ostringstream text;
    text << "[";
    bool first = true;
    for (WindowNumber window : windows) {
        text << (first ? "" : ", ") << window;
        first = false;
    }
    text << "]";
    return text.str();
}

} // namespace

std::optional<SpaceId> Controller::refresh(std::optional<ProcessId> activated) {
    if (paused_) {
        return std::nullopt;
    }
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return std::nullopt;
    }
    // A list that could not be read says nothing about the windows: folding it in as empty
    // would drop every card. The deck stays as it is until a later refresh reads the list.
    const std::optional<std::vector<WindowNumber>> listed = windows_.list();
    if (!listed) {
        return std::nullopt;
    }
    auto stored = decks_.find(space);
    bool isNew = stored == decks_.end();
    if (isNew) {
        if (auto key = windows_.activeSpaceKey(); key && takeOverDeck(space, *key)) {
            stored = decks_.find(space);
            isNew = false;
        }
    }
    Deck deck = isNew ? Deck{} : stored->second;
    const std::vector<WindowNumber> before = deck.allWindows();
    const std::set<WindowNumber> known(before.begin(), before.end());
    const std::set<WindowNumber> listedSet(listed->begin(), listed->end());
    for (WindowNumber window : *listed) {
        missingSince_.erase(window);
        if (windows_.showsOnScreen(window)) {
            revealing_.erase(window);
        }
    }
    // Windows that only seem to have gone keep their cards (and so the groups file its
    // grouping) until they are back or their grace has passed.
    std::vector<WindowNumber> present = *listed;
    const std::vector<WindowNumber> held = heldAbsent(space, before, listedSet);
    present.insert(present.end(), held.begin(), held.end());

    std::optional<WindowNumber> focus;
    if (now() > quietUntil_) {
        focus = windows_.focusedWindow(activated);
        const auto shown = visible_.find(space);
        const bool parked = focus && known.contains(*focus) &&
                            (shown == visible_.end() || !shown->second.contains(*focus));
        const bool leftBehind = parked && focusTrail_.contains(*focus);
        focusTrail_.clear();
        if (focus) {
            focusTrail_.insert(*focus);
        }
        if (leftBehind) {
            // Still where a show could not move it from (its card takes no focus): not a
            // choice of the user's, so it picks no card.
            focus.reset();
        }
        focused_ = focus;
        // The activated application's focused window may not be the one with the focus (its
        // activation may have been overtaken since).
        systemFocus_ = activated ? windows_.focusedWindow(std::nullopt) : focus;
    }
    deck.sync(present, focus);

    std::vector<WindowNumber> added;
    for (WindowNumber window : present) {
        if (!known.contains(window)) {
            added.push_back(window);
        }
    }

    if (isNew) {
        if (auto key = windows_.activeSpaceKey()) {
            spaceKey_[space] = *key;
            restoreSaved(deck, *key, present);
        }
    }
    spaceScreen_.insert_or_assign(space, windows_.display);
    leaveOtherDecks(space, added);

    const std::set<WindowNumber> presentSet(present.begin(), present.end());
    std::set<WindowNumber>& shown = visible_[space];
    shown.insert(added.begin(), added.end());
    std::erase_if(shown, [&](WindowNumber window) { return !presentSet.contains(window); });

    decks_.insert_or_assign(space, std::move(deck));
    return space;
}

void Controller::present(SpaceId space) {
    if (showScheduled_) {
        return;
    }
    showScheduled_ = true;
    platform_.dispatch.async(weakly([space](Controller& self) {
        self.showScheduled_ = false;
        self.show(space);
    }));
}

void Controller::show(SpaceId space) {
    if (space != windows_.activeSpace()) {
        return;
    }
    const Card* found = currentCard(space);
    if (found == nullptr) {
        return;
    }
    const std::vector<WindowNumber> card = found->windows;
    const std::set<WindowNumber> inCard(card.begin(), card.end());
    std::set<WindowNumber> hide;
    for (WindowNumber window : visible_[space]) {
        if (!inCard.contains(window)) {
            hide.insert(window);
        }
    }
    logDeck("show " + describe(card) + " hide " + describe(hide));
    quietUntil_ = now() + quietPeriod;

    // Placements, then the focus, then the parking: the new card is in place before the old
    // one leaves, so the screen never shows an empty desktop in between. Held until all are
    // asked, so that they reach the writer as one batch of placements and one of parks.
    {
        const WindowServer::WriteHold hold(windows_);
        relayout(space, false);
        if (!card.empty()) {
            const WindowNumber target =
                focused_ && inCard.contains(*focused_) ? *focused_ : card.front();
            // A request for the focus the window already has would reach the window manager
            // after a window it has just focused (one opened meanwhile) and take the focus back.
            if (target != systemFocus_) {
                windows_.focus(target);
                systemFocus_.reset();
            }
            // An application moves the focus among its own windows: the show leaves it on no
            // other window of the target's.
            const auto& owners = windows_.owners();
            if (const auto owner = owners.find(target); owner != owners.end()) {
                std::erase_if(focusTrail_, [&](WindowNumber window) {
                    const auto other = owners.find(window);
                    return other != owners.end() && other->second == owner->second;
                });
            }
            focusTrail_.insert(target);
        }
        for (WindowNumber window : hide) {
            windows_.park(window);
        }
    }
    const std::set<WindowNumber>& before = visible_[space];
    for (WindowNumber window : card) {
        if (!before.contains(window)) {
            revealing_.insert(window);
        }
        reparks_.erase(window);
    }
    visible_[space] = inCard;
    if (!grabbed_ && !dragSource_) {
        showGrab(space);
    }
}

void Controller::relayout(SpaceId space, bool live) {
    const Card* found = currentCard(space);
    if (found == nullptr) {
        return;
    }
    const Card card = *found;
    const std::vector<Rect> slots = windowFrames(card, usableArea());
    const bool single = card.windows.size() == 1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        place(card.windows[i], slots[i], std::nullopt,
              {.centered = single && !live, .latestOnly = live});
    }
}

std::vector<Rect> Controller::slotFrames(const Card& card, const Rect& in) {
    return vesk::frames(card, in, spacing());
}

std::vector<Rect> Controller::windowFrames(const Card& card, const Rect& in) {
    std::vector<Rect> result = slotFrames(card, in);
    if (result.empty()) {
        return result;
    }
    const Rect last = result.back();
    result.resize(card.windows.size(), last);
    return result;
}

void Controller::aim(const std::optional<Screen>& screen) {
    aimAtManaged(windows_.managed(screen));
}

void Controller::aimAtPointer() {
    aimAtManaged(windows_.managedAtPointer());
}

void Controller::aimAtManaged(Screen managed) {
    // The same display whose usable area changed (a dock or menu bar moved) is taken over
    // quietly, so that layouts use its current area.
    const bool same = managed.displayNumber
                          ? managed.displayNumber == windows_.display.displayNumber
                          : managed == windows_.display;
    if (!same) {
        logDeck("display " + managed.localizedName);
    }
    windows_.display = std::move(managed);
}

bool Controller::step(int n) {
    if (paused_) {
        return false;
    }
    aimUnlessHolding();
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return false;
    }
    auto found = decks_.find(space);
    if (found == decks_.end() || found->second.cards.empty()) {
        return false;
    }
    Deck& deck = found->second;
    const std::int64_t last = static_cast<std::int64_t>(deck.cards.size()) - 1;
    const auto target =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{deck.current} + n, 0, last));
    if (target == deck.current) {
        return false;
    }
    deck.current = target;
    focused_.reset();
    strip_.select(target);
    present(space);
    return true;
}

void Controller::pick(int index) {
    auto space = refresh();
    if (!space) {
        return;
    }
    Deck& deck = decks_[*space];
    if (index < 0 || index >= static_cast<int>(deck.cards.size())) {
        return;
    }
    deck.current = index;
    focused_.reset();
    strip_.select(index);
    present(*space);
}

void Controller::showGrab(SpaceId space) {
    const Card* card = holding_ ? currentCard(space) : nullptr;
    if (card == nullptr) {
        grab_.hide();
        return;
    }
    const Rect rect = usableArea();
    grab_.show(slotFrames(*card, rect), rect);
}

std::vector<Strip::Card> Controller::stripCards(const Deck& deck) const {
    std::vector<Strip::Card> rows;
    rows.reserve(deck.cards.size());
    for (const Card& card : deck.cards) {
        // A lone window with a place is still shown as the application's icon.
        rows.push_back(Strip::Card{card.layout, card.split, windows_.icons(card.windows)});
    }
    return rows;
}

void Controller::showStrip(SpaceId space) {
    auto found = decks_.find(space);
    if (found == decks_.end()) {
        return;
    }
    const Deck& deck = found->second;
    if ((!holding_ && deck.cards.size() < 2) || deck.cards.empty()) {
        return;
    }
    strip_.show(stripCards(deck), deck.current, NewCardRow::hidden, windows_.display);
}

void Controller::flashStrip() {
    aimUnlessHolding();
    auto space = refresh();
    if (!space) {
        return;
    }
    showStrip(*space);
    stripHide_.cancel();
    stripHide_ =
        platform_.dispatch.after(stripFlash, weakly([](Controller& self) { self.strip_.hide(); }));
}

} // namespace vesk
