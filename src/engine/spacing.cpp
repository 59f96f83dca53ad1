// Spacing: drags on the grab layer's spacing zones (the current card's own gap and margins),
// the global spacing settings and the excluded applications.
#include "engine/controller.h"

#include <algorithm>
#include <cmath>

namespace vesk {

// Records the spacing in force, the card's own values or the global ones, as the fixed base of the
// drag. Each adjustSpacing call computes from this base instead of from the card's last value, so
// rounding and clamping don't build up between moves.
void Controller::beginAdjust() {
    const Card* card = currentCard(windows_.activeSpace());
    if (card == nullptr) {
        return;
    }
    const Spacing effective = effectiveSpacing(*card, spacing());
    spacingStart_ = SpacingStart{effective.gap, Size{effective.margin, effective.marginY}};
}

// Does nothing until beginAdjust has stored a base. With a base gap of 10, a gap-zone grow of dx
// 5, dy 0 gives (5 + 0) * 2 + 10 = 20.
void Controller::adjustSpacing(const SpacingZone::Kind& kind, Vector grow) {
    if (!spacingStart_) {
        return;
    }
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return;
    }
    Card* card = currentCard(space);
    if (card == nullptr) {
        return;
    }
    auto label = adjustCardSpacing(*card, kind, grow, *spacingStart_, usableArea());
    if (!label) {
        return;
    }
    // Live placement keeps only the latest request per window and skips centring a lone window;
    // endAdjust lays out once more without these shortcuts.
    relayout(space, true);
    showGrab(space);
    grab_.showValue(*label);
}

void Controller::endAdjust() {
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return;
    }
    relayout(space, false);
    // Saving waits for the end of the drag, so the moves in between aren't written.
    save();
}

void Controller::setSpacing(double newGap, double newMargin, double newMarginY) {
    // A value that is not a number (a broken settings value) keeps the current one.
    const auto limited = [](double value, double upper, double current) {
        // Rounds first, then limits: a gap of 12.6 becomes 13, and 95 becomes 80.
        return std::isfinite(value) ? std::clamp(wholePoints(value), 0.0, upper) : current;
    };
    gap_ = limited(newGap, maximumGap, gap_);
    margin_ = limited(newMargin, maximumGlobalMargin, margin_);
    // The result is always a number, so marginY_ holds a value when it is dereferenced below.
    marginY_ = limited(newMarginY, maximumGlobalMargin, marginY());
    platform_.defaults.set("gap", Value(gap_));
    platform_.defaults.set("margin", Value(margin_));
    platform_.defaults.set("marginY", Value(*marginY_));
    aimUnlessHolding();
    const SpaceId space = windows_.activeSpace();
    if (!isDesktop(space)) {
        return;
    }
    relayout(space, true);
    if (holding_) {
        showGrab(space);
    }
}

void Controller::setExcluded(const std::string& applicationId, bool excluded) {
    if (excluded) {
        // Matches windows through their owning process to the application id; a window whose owner
        // or application can't be found is not matched.
        unpark([&](WindowNumber window) {
            auto owner = windows_.owners().find(window);
            if (owner == windows_.owners().end()) {
                return false;
            }
            auto app = platform_.workspace.application(owner->second);
            return app && app->applicationId == applicationId;
        });
        windows_.excludedApps.insert(applicationId);
    } else {
        windows_.excludedApps.erase(applicationId);
    }
    // Sorting makes the stored list depend only on which ids are excluded.
    std::vector<std::string> sorted(windows_.excludedApps.begin(), windows_.excludedApps.end());
    std::sort(sorted.begin(), sorted.end());
    Value::Array stored(sorted.begin(), sorted.end());
    platform_.defaults.set("excludedApps", Value(std::move(stored)));
    sync();
}

} // namespace vesk
