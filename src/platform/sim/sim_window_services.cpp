// The simulated window list and spaces, derived from the desktop model.
#include "platform/sim/sim_window_services.h"

#include "platform/ax_names.h"
#include "platform/rect_dictionary.h"

namespace vesk::sim {

namespace {

// Builds the window list, the spaces and the display identifiers anew for each query, within a
// single read of the desktop state and with nothing cached. Overrides in that state can replace a
// whole answer or single keys of a window's entry. Connection arguments are ignored, as there is
// one desktop.
Value spaceEntry(const SimSpace& space) {
    return Value::Dictionary{
        {std::string(spaces::managedSpaceID), space.id},
        {"type", space.type},
    };
}

} // namespace

SimWindowServices::SimWindowServices(SimDesktop& desktop)
    : desktop_(desktop) {}

Value SimWindowServices::windowList(std::uint32_t options, WindowNumber) {
    return desktop_.read([&](const SimDesktopState& s) -> Value {
        // A scripted list is returned as it is, before the options are looked at, so they do not
        // filter it.
        if (s.windowListOverride) {
            return *s.windowListOverride;
        }
        // The options are independent bits; with both set, a window must pass both tests.
        const bool onScreenOnly = (options & windowlist::optionOnScreenOnly) != 0;
        const bool noDesktop = (options & windowlist::optionExcludeDesktopElements) != 0;
        Value::Array list;
        for (WindowNumber n : s.stacking) {
            // The lookup throws if the stacking order names a window that the map lacks, so the
            // two must be kept in step.
            const SimWindow& w = s.windows.at(n);
            if ((onScreenOnly && !s.visible(w)) || (noDesktop && w.layer < 0)) {
                continue;
            }
            Value::Dictionary entry{
                {std::string(windowlist::layer), w.layer},
                {std::string(windowlist::number), w.number},
                {std::string(windowlist::ownerPID), w.owner},
                {std::string(windowlist::bounds), rectDictionary(w.frame)},
            };
            // Without an alpha the key is left out altogether, so a reader can tell "not given"
            // from 0.
            if (w.alpha) {
                entry[std::string(windowlist::alpha)] = *w.alpha;
            }
            if (w.title) {
                entry[std::string(windowlist::name)] = *w.title;
            }
            // The name appears only if the owner is among the apps and has a name. A terminated
            // app still listed there counts too.
            for (const SimApp& a : s.apps) {
                if (a.pid == w.owner && !a.name.empty()) {
                    entry[std::string(windowlist::ownerName)] = a.name;
                }
            }
            // Applied last so that overrides win over the values built above. An absent value
            // removes its key, which lets a script produce an entry without, say, a window number.
            for (const auto& [key, value] : w.listOverrides) {
                if (value.isAbsent()) {
                    entry.erase(key);
                } else {
                    entry[key] = value;
                }
            }
            list.emplace_back(std::move(entry));
        }
        return list;
    });
}

Connection SimWindowServices::mainConnection() {
    return desktop_.read([](const SimDesktopState& s) { return s.connection; });
}

SpaceId SimWindowServices::activeSpace(Connection) {
    return desktop_.read([](const SimDesktopState& s) { return s.activeSpace(); });
}

Value SimWindowServices::managedDisplaySpaces(Connection) {
    return desktop_.read([](const SimDesktopState& s) -> Value {
        if (s.spacesOverride) {
            return *s.spacesOverride;
        }
        Value::Array list;
        // Going through the screens outside and the displays inside gives screen order. A screen
        // with no matching display adds no entry.
        for (const SimScreen& screen : s.screens) {
            for (const SimDisplaySpaces& d : s.displays) {
                if (d.displayNumber != screen.displayNumber) {
                    continue;
                }
                Value::Array spaceList;
                // Stands in when the current id is not among the display's spaces: the entry then
                // carries that id with the desktop type.
                SimSpace current{d.current, spaces::desktopType};
                for (const SimSpace& space : d.spaces) {
                    spaceList.push_back(spaceEntry(space));
                    if (space.id == d.current) {
                        current = space;
                    }
                }
                // The screen's own spaces identifier takes precedence; the UUID serves only when
                // there is none.
                list.emplace_back(Value::Dictionary{
                    {std::string(spaces::displayIdentifier),
                     screen.spacesIdentifier.value_or(screen.uuid)},
                    {std::string(spaces::currentSpace), spaceEntry(current)},
                    {std::string(spaces::spaces), std::move(spaceList)},
                });
            }
        }
        return list;
    });
}

std::int32_t SimWindowServices::spaceType(Connection, SpaceId space) {
    return desktop_.read([&](const SimDesktopState& s) -> std::int32_t {
        for (const SimDisplaySpaces& d : s.displays) {
            for (const SimSpace& x : d.spaces) {
                if (x.id == space) {
                    return x.type;
                }
            }
        }
        // An unknown space counts as an ordinary desktop instead of failing.
        return spaces::desktopType;
    });
}

std::optional<std::string> SimWindowServices::displayUUID(std::uint32_t displayNumber) {
    return desktop_.read([&](const SimDesktopState& s) -> std::optional<std::string> {
        for (const SimScreen& screen : s.screens) {
            // An empty UUID is treated like no UUID, so the caller gets nullopt and not an empty
            // string.
            if (screen.displayNumber == displayNumber && !screen.uuid.empty()) {
                return screen.uuid;
            }
        }
        return std::nullopt;
    });
}

} // namespace vesk::sim
