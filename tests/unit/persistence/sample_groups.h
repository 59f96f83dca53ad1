// Saved groups that use every member of the file format, shared by the file tests.
#pragma once

#include "persistence/saved_card.h"

namespace vesk {

// The golden file test compares these groups with a committed file byte for byte, so changing a
// value here means changing that file too.
inline SavedGroups sampleGroups() {
    SavedCard pair;
    pair.windows = {{"org.mozilla.firefox", "Notes — draft"}, {"org.gnome.Terminal", ""}};
    pair.layout = Layout::sideBySide;

    SavedCard detailed;
    detailed.windows = {{"org.kde.kate", "a \"quoted\" \\ title\n"},
                        {"org.kde.kate", "Büro"},
                        {"org.gnome.Nautilus", "Home"}};
    detailed.layout = Layout::columns;
    detailed.split = Point{0.3, 0.5};
    detailed.gap = 12;
    detailed.margin = 0.25;
    // A zero that is set must stay distinct from the unset marginY of the other cards.
    detailed.marginY = 0;

    SavedCard lone;
    lone.windows = {{"org.gnome.gedit", "todo.txt"}};
    lone.layout = Layout::full;
    lone.place = Card::Place{Layout::grid, 3};

    return {
        {"0", {pair, detailed}},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301/1", {lone}},
        {"2", {}},
    };
}

} // namespace vesk
