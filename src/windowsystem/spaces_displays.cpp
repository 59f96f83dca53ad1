// Spaces and screens: the active space of the managed display, its persistent key, which
// screen a window or the pointer is on, which screen may be managed, and the coordinate flip.
#include "platform/ax_names.h"
#include "windowsystem/ax_reads.h"
#include "windowsystem/placement_geometry.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vesk {

namespace {

// The four-iterator `std::equal` returns false for different lengths instead of reading past the
// shorter one. The casts are needed because `std::tolower` is undefined for negative `char`
// values.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

/// The entries of an array of dictionaries; empty for anything else, including an array with
/// one entry of another kind.
std::vector<const Value::Dictionary*> dictionaries(const Value& value) {
    // These pointers refer into `value`, so they stay valid only while the caller keeps it alive
    // and unchanged.
    std::vector<const Value::Dictionary*> result;
    const Value::Array* entries = value.asArray();
    if (entries == nullptr) {
        return result;
    }
    for (const Value& entry : *entries) {
        const Value::Dictionary* dictionary = entry.asDictionary();
        if (dictionary == nullptr) {
            // Skipping just this entry would shift the ones after it, and `activeSpaceKey` builds
            // its key from a position in the list.
            return {};
        }
        result.push_back(dictionary);
    }
    return result;
}

const Value& memberOf(const Value::Dictionary& dictionary, std::string_view key) {
    // Static, so that the reference returned for a missing key stays valid; one to a found member
    // lasts only as long as the dictionary.
    static const Value absent;
    auto found = dictionary.find(key);
    return found == dictionary.end() ? absent : found->second;
}

} // namespace

// Matches the UUID of `display` against the identifier in each entry. Without a display number or
// a UUID the result is absent, and the fallback for the primary screen is not tried.
std::optional<Value::Dictionary> WindowServer::displaySpaces() const {
    const Value structure = platform_.windowServices.managedDisplaySpaces(connection_);
    const std::vector<const Value::Dictionary*> entries = dictionaries(structure);
    if (!display.displayNumber) {
        return std::nullopt;
    }
    auto uuid = platform_.windowServices.displayUUID(*display.displayNumber);
    if (!uuid) {
        return std::nullopt;
    }
    for (const Value::Dictionary* entry : entries) {
        auto identifier = memberOf(*entry, spaces::displayIdentifier).asString();
        if (identifier && equalIgnoringCase(*identifier, *uuid)) {
            return *entry;
        }
    }
    // No identifier matched: the first entry stands for the primary screen. Any other screen stays
    // without an entry rather than borrowing another display's spaces.
    const std::vector<Screen> screens = platform_.screens.screens();
    if (!screens.empty() && sameScreen(display, screens.front()) && !entries.empty()) {
        return *entries.front();
    }
    return std::nullopt;
}

// A failure at any step of the nested lookups falls through to the platform's answer. `entry` owns
// the dictionary that `current` points into, so it has to live through the whole block.
SpaceId WindowServer::activeSpace() const {
    if (auto entry = displaySpaces(); entry && !entry->empty()) {
        if (auto current = memberOf(*entry, spaces::currentSpace).asDictionary()) {
            if (auto id = memberOf(*current, spaces::managedSpaceID).asUInt64()) {
                return *id;
            }
        }
    }
    return platform_.windowServices.activeSpace(connection_);
}

std::optional<std::string> WindowServer::activeSpaceKey() const {
    const SpaceId space = activeSpace();
    auto entry = displaySpaces();
    if (!entry) {
        return std::nullopt;
    }
    const Value& listed = memberOf(*entry, spaces::spaces);
    if (!listed.isArray()) {
        return std::nullopt;
    }
    const std::vector<const Value::Dictionary*> spaceEntries = dictionaries(listed);
    auto match = std::find_if(spaceEntries.begin(), spaceEntries.end(), [&](auto* spaceEntry) {
        // An entry without a readable id matches no space, not even 0, because an empty optional
        // never equals a value.
        return memberOf(*spaceEntry, spaces::managedSpaceID).asUInt64() == space;
    });
    if (match == spaceEntries.end()) {
        return std::nullopt;
    }
    // Counts from 0, so the third space gives "2", or the identifier followed by "/2" off the
    // primary screen. Reordering the spaces changes the key.
    const std::string index = std::to_string(match - spaceEntries.begin());
    const std::vector<Screen> screens = platform_.screens.screens();
    if (!screens.empty() && sameScreen(display, screens.front())) {
        return index;
    }
    if (auto identifier = memberOf(*entry, spaces::displayIdentifier).asString()) {
        return *identifier + "/" + index;
    }
    return index;
}

Rect WindowServer::axRect(const Rect& rect) const {
    return flipRect(rect, primaryTop(platform_.screens.screens()));
}

// Takes `rect` in top-left coordinates and flips the screen frames to match. Only a strictly
// larger area replaces the best so far, so a window split evenly goes to the screen listed first.
std::optional<Screen> WindowServer::screenCovering(const Rect& rect) const {
    const std::vector<Screen> screens = platform_.screens.screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    const double top = primaryTop(screens);
    std::size_t best = 0;
    double bestArea = overlapArea(rect, flipRect(screens.front().frame, top));
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double area = overlapArea(rect, flipRect(screens[i].frame, top));
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return bestArea > 0 ? std::optional<Screen>(screens[best]) : std::nullopt;
}

std::optional<Screen> WindowServer::screenOfElement(const Element& window) const {
    auto frame = readFrame(platform_.accessibility, window);
    return frame ? screenCovering(*frame) : std::nullopt;
}

std::optional<Screen> WindowServer::screen(WindowNumber window) const {
    auto element = elements_.find(window);
    return element == elements_.end() ? std::nullopt : screenOfElement(element->second);
}

std::optional<Screen> WindowServer::focusedScreen(ProcessId pid) const {
    Accessibility& ax = platform_.accessibility;
    // Asks the application itself rather than `elements_`, so a window never recorded there can be
    // answered too.
    const AxResult read = ax.copyAttribute(ax.application(pid), ax::focusedWindow);
    if (!read.ok()) {
        return std::nullopt;
    }
    auto window = read.value.asElement();
    return window ? screenOfElement(*window) : std::nullopt;
}

std::optional<Screen> WindowServer::mouseScreen() const {
    const Point pointer = platform_.screens.pointerLocation();
    // The pointer test of unflipped coordinates: the left and top edges belong to a screen,
    // the right and bottom edges do not.
    for (const Screen& screen : platform_.screens.screens()) {
        const Rect& f = screen.frame;
        // A point on a shared edge lands on one screen: with one spanning y 0 to 900 and another
        // above it from 900 to 1800, a pointer at y 900 is on the lower.
        if (pointer.x >= f.minX() && pointer.x < f.maxX() && pointer.y > f.minY() &&
            pointer.y <= f.maxY()) {
            return screen;
        }
    }
    return std::nullopt;
}

Screen WindowServer::managed(const std::optional<Screen>& wished) const {
    const std::vector<Screen> screens = platform_.screens.screens();
    const Screen primary = screens.empty() ? Screen{} : screens.front();
    WindowServices& services = platform_.windowServices;
    const Value structure = services.managedDisplaySpaces(services.mainConnection());
    const std::size_t displays = structure.isArray() ? structure.count() : 0;
    if (displays < 2 || !wished) {
        return primary;
    }
    // Returns the entry attached now, whose frames may differ from the wished copy; a detached
    // screen gives way to the primary.
    return currentScreen(*wished, screens).value_or(primary);
}

std::vector<Rect> WindowServer::otherScreenFrames(const std::vector<Screen>& screens,
                                                  double top) const {
    std::vector<Rect> others;
    for (const Screen& screen : screens) {
        // `top` has to come from the same `screens`, as in `park`, or these frames would not line
        // up with the display frame flipped there.
        if (!sameScreen(screen, display)) {
            others.push_back(flipRect(screen.frame, top));
        }
    }
    return others;
}

} // namespace vesk
