// The window list and the spaces of an X desktop.
#include "platform/linux/x11/x11_window_services.h"

#include "platform/ax_names.h"
#include "platform/linux/x11/classification.h"
#include "platform/rect_dictionary.h"

namespace vesk::x11 {

namespace {

// Answers window list and space queries from fresh server reads and packs the results into Value
// dictionaries. The window list waits for outstanding window manager work, reads the root, then
// reads the facts of the listed windows in one batch, all under one deadline. Space calls
// translate between a monitor name with a desktop index and a space id through the shared
// SpaceMap, so an id from one call can be passed to another. Timeouts have their own answers, so
// that a slow server is not mistaken for an empty desktop.
constexpr std::uint32_t allDesktops = 0xffffffffu;
constexpr vesk::Connection theConnection = 1;

// A window that names no desktop counts as present on whichever is current. With desktop 2
// current, windows on 2 or 0xffffffff pass and one on 0 does not, unless it is sticky.
bool onDesktop(const WindowFacts& f, std::uint32_t current) {
    if (f.state.sticky || !f.desktop) {
        return true;
    }
    return *f.desktop == current || *f.desktop == allDesktops;
}

} // namespace

X11WindowServices::X11WindowServices(Desktop& desktop)
    : desktop_(desktop) {}

Value X11WindowServices::windowList(std::uint32_t options, WindowNumber) {
    if (desktop_.connection().isBroken()) {
        return Value();
    }
    const Deadline deadline = desktop_.connection().deadline();
    // Settling comes before the reads, so that the bounds reported below reflect moves already
    // asked for. It draws on the same deadline as they do.
    desktop_.settle(deadline);
    RootFacts root = desktop_.root().read(rootClients | rootDesktops | rootMonitors, deadline);
    if (root.timedOut) {
        return Value();
    }
    bool managed = root.wm.has_value();
    // Without a window manager the root's children are the windows; their attributes come in
    // the same batch as the rest, and the list is filtered afterwards.
    const std::vector<xcb_window_t> windows =
        managed ? desktop_.stacked(root, deadline) : root.children;
    auto facts = desktop_.facts().read(windows,
                                       factAttributes | factGeometry | factType | factState |
                                           factDesktop | factExtents | factOpacity | factPid,
                                       deadline);
    bool onScreenOnly = (options & windowlist::optionOnScreenOnly) != 0;
    bool noDesktop = (options & windowlist::optionExcludeDesktopElements) != 0;
    Value::Array list;
    // Both lists run from bottom to top, so walking backwards puts the front window first.
    for (auto it = facts.rbegin(); it != facts.rend(); ++it) {
        const WindowFacts& f = *it;
        // One unanswered window discards the whole list: leaving it out would look as if it had
        // closed. The default Value differs from the empty array that a desktop without windows
        // gives.
        if (f.timedOut) {
            return Value();
        }
        // A window can vanish between the listing and this read, and without a window manager the
        // root's children also include input-only windows, which show nothing.
        if (!f.exists || f.inputOnly || !f.client) {
            continue;
        }
        // A parked window iconified to keep it out of sight is still on screen for the
        // system: at the position its park asked for; one coming back, where it was sent.
        bool parkedHidden = managed && desktop_.hiddenByPark(f.id);
        bool shown = parkedHidden || (f.viewable && !f.state.hidden);
        if (onScreenOnly && (!shown || !onDesktop(f, root.currentDesktop))) {
            continue;
        }
        // Override-redirect windows, such as menus and tooltips, bypass the window manager, so
        // they get the popup layer without being classified.
        std::int32_t layer = f.overrideRedirect ? popupLayer : layerOf(f);
        if (noDesktop && layer == desktopLayer) {
            continue;
        }
        Decoration decoration = desktop_.decorationFor(f, managed, deadline);
        desktop_.noteGeometry(f.id, decoration, f.client->size());
        Rect outer = expanded(*f.client, decoration);
        Value::Dictionary entry;
        entry.emplace(windowlist::layer, layer);
        if (f.opacity) {
            // The property spans the full 32-bit range: 0x80000000 gives an alpha of about 0.5 and
            // 0xffffffff gives exactly 1.
            entry.emplace(windowlist::alpha, static_cast<double>(*f.opacity) / 0xffffffffu);
        }
        entry.emplace(windowlist::number, desktop_.numbers().number(f.id));
        if (f.pid) {
            entry.emplace(windowlist::ownerPID, *f.pid);
        }
        Rect bounds = rootToGlobal(outer, root.primary());
        // Only the origin is replaced for a window hidden by its park; the size is still the one
        // read from the server.
        if (parkedHidden) {
            bounds =
                Rect(desktop_.reportedOrigin(f.id, bounds.origin(), root.primary()), bounds.size());
        }
        entry.emplace(windowlist::bounds, rectDictionary(bounds));
        list.emplace_back(std::move(entry));
    }
    return Value(std::move(list));
}

vesk::Connection X11WindowServices::mainConnection() {
    return theConnection;
}

// The space belongs to the first monitor in the list, so at least one must be present. The
// previous answer stands in only once there has been one; a timeout on the very first call falls
// through to the facts as they came.
SpaceId X11WindowServices::activeSpace(vesk::Connection) {
    RootFacts root = desktop_.root().read(rootDesktops | rootMonitors);
    if (root.timedOut && lastActiveSpace_) {
        // A stalled server has not switched desktops: its silence is no other space.
        return *lastActiveSpace_;
    }
    lastActiveSpace_ = spaces_.id(desktop_.monitorName(root.monitors.front()), root.currentDesktop);
    return *lastActiveSpace_;
}

// The desktop list is repeated for each monitor, because EWMH desktops span the whole root. Two
// monitors with four desktops give two entries of four spaces each, and both name the same current
// desktop under their own ids.
Value X11WindowServices::managedDisplaySpaces(vesk::Connection) {
    RootFacts root = desktop_.root().read(rootDesktops | rootMonitors);
    if (root.timedOut) {
        return Value();
    }
    Value::Array displays;
    for (const Monitor& m : root.monitors) {
        std::string name = desktop_.monitorName(m);
        Value::Array spaces;
        for (std::uint32_t d = 0; d < root.desktopCount; ++d) {
            spaces.emplace_back(
                Value::Dictionary{{std::string(spaces::managedSpaceID), spaces_.id(name, d)}});
        }
        Value::Dictionary display;
        display.emplace(spaces::displayIdentifier, displayIdentifier(name));
        display.emplace(spaces::currentSpace,
                        Value::Dictionary{{std::string(spaces::managedSpaceID),
                                           spaces_.id(name, root.currentDesktop)}});
        display.emplace(spaces::spaces, std::move(spaces));
        displays.emplace_back(std::move(display));
    }
    return Value(std::move(displays));
}

// An id that the map cannot place gives -1. Full screen is reported only for a space on the
// current desktop with an active window; a root read that times out falls back to the plain
// desktop type.
std::int32_t X11WindowServices::spaceType(vesk::Connection, SpaceId space) {
    auto place = spaces_.place(space);
    if (!place) {
        return -1;
    }
    RootFacts root = desktop_.root().read(rootDesktops | rootMonitors | rootActive);
    if (root.timedOut || place->desktop != root.currentDesktop || !root.activeWindow) {
        return spaces::desktopType;
    }
    // A full-screen window owns its monitor while it is active, as a full-screen space would.
    WindowFacts active = desktop_.facts().read(*root.activeWindow, factGeometry | factState);
    if (!active.exists || !active.state.fullscreen || !active.client) {
        return spaces::desktopType;
    }
    for (const Monitor& m : root.monitors) {
        // The name ties the space to its monitor and the overlap ties the window to it. A
        // full-screen window stretched over two monitors therefore makes the current space of both
        // full-screen.
        if (desktop_.monitorName(m) == place->monitor && m.rect.intersects(*active.client)) {
            return spaces::fullscreenType;
        }
    }
    return spaces::desktopType;
}

// Takes the number that X11Screens puts in Screen::displayNumber and returns the identifier that
// managedDisplaySpaces lists for the same monitor, so callers can match the two. A number that no
// present monitor has gives nothing.
std::optional<std::string> X11WindowServices::displayUUID(std::uint32_t displayNumber) {
    RootFacts root = desktop_.root().read(rootMonitors);
    for (const Monitor& m : root.monitors) {
        if (Desktop::displayNumber(m) == displayNumber) {
            return displayIdentifier(desktop_.monitorName(m));
        }
    }
    return std::nullopt;
}

} // namespace vesk::x11
