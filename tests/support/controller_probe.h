// ControllerProbe: a test's hands on a Controller's private state, to arrange a case the public
// calls cannot reach (a deck of many cards, a window the engine believes parked) or to read
// what they do not show (the quiet period's end, a pending synchronisation).
#pragma once

#include "engine/controller.h"

namespace vesk {

struct ControllerProbe {
    explicit ControllerProbe(Controller& c)
        : decks(c.decks_)
        , visible(c.visible_)
        , focused(c.focused_)
        , holding(c.holding_)
        , paused(c.paused_)
        , grabbed(c.grabbed_)
        , dragSource(c.dragSource_)
        , quietUntil(c.quietUntil_)
        , pendingSync(c.pendingSync_)
        , stripHide(c.stripHide_) {}

    std::map<SpaceId, Deck>& decks;
    std::map<SpaceId, std::set<WindowNumber>>& visible;
    std::optional<WindowNumber>& focused;
    bool& holding;
    bool& paused;
    std::optional<WindowNumber>& grabbed;
    std::optional<WindowNumber>& dragSource;
    double& quietUntil;
    WorkItem& pendingSync;
    WorkItem& stripHide;
};

} // namespace vesk
