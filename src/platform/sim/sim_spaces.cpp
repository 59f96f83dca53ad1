// The simulated spaces, derived from the desktop model.
#include "platform/sim/sim_spaces.h"

namespace vesk::sim {

// Answers the window-space queries straight from the desktop model, with nothing cached: each call
// runs a lambda inside the desktop's read() and hands back what it builds there. Spaces are stored
// per display number while callers know displays by id, so the screens list links the two. The
// desktop passed in is held by reference and must outlive this object.
SimSpaces::SimSpaces(SimDesktop& desktop)
    : desktop_(desktop) {}

SpaceId SimSpaces::activeSpace() {
    return desktop_.read([](const SimDesktopState& s) { return s.activeSpace(); });
}

std::optional<std::vector<DisplaySpaces>> SimSpaces::displays() {
    return desktop_.read([](const SimDesktopState& s) -> std::optional<std::vector<DisplaySpaces>> {
        // The override is tested before the stall, so a scripted answer comes back even while the
        // window manager is stalled.
        if (s.spacesOverride) {
            return *s.spacesOverride;
        }
        if (s.windowManager.stalled) {
            return std::nullopt;
        }
        std::vector<DisplaySpaces> result;
        for (const SimScreen& screen : s.screens) {
            for (const SimDisplaySpaces& d : s.displays) {
                // A screen whose number matches no display adds no entry, so the result can be
                // shorter than the screen list.
                if (d.displayNumber != screen.displayNumber) {
                    continue;
                }
                DisplaySpaces entry{screen.displayId, d.current, {}};
                for (const SimSpace& space : d.spaces) {
                    entry.spaces.push_back(space.id);
                }
                result.push_back(std::move(entry));
            }
        }
        return result;
    });
}

bool SimSpaces::isDesktop(SpaceId space) {
    return desktop_.read([&](const SimDesktopState& s) {
        for (const SimDisplaySpaces& d : s.displays) {
            for (const SimSpace& x : d.spaces) {
                if (x.id == space) {
                    return x.desktop;
                }
            }
        }
        return true;
    });
}

std::optional<std::string> SimSpaces::displayId(std::uint32_t displayNumber) {
    return desktop_.read([&](const SimDesktopState& s) -> std::optional<std::string> {
        for (const SimScreen& screen : s.screens) {
            // An empty id counts as none, and the search goes on to later screens.
            if (screen.displayNumber == displayNumber && !screen.displayId.empty()) {
                return screen.displayId;
            }
        }
        return std::nullopt;
    });
}

} // namespace vesk::sim
