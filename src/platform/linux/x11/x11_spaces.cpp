// The spaces and display names of an X desktop.
#include "platform/linux/x11/x11_spaces.h"

namespace vesk::x11 {

X11Spaces::X11Spaces(Session& session)
    : session_(session) {}

SpaceId X11Spaces::activeSpace() {
    RootFacts root = session_.root().read(rootDesktops | rootMonitors);
    if (root.timedOut && lastActiveSpace_) {
        // A stalled server has not switched desktops: its silence is no other space.
        return *lastActiveSpace_;
    }
    lastActiveSpace_ = spaces_.id(session_.monitorName(root.monitors.front()), root.currentDesktop);
    return *lastActiveSpace_;
}

std::optional<std::vector<DisplaySpaces>> X11Spaces::displays() {
    RootFacts root = session_.root().read(rootDesktops | rootMonitors);
    if (root.timedOut) {
        return std::nullopt;
    }
    std::vector<DisplaySpaces> displays;
    for (const Monitor& m : root.monitors) {
        DisplaySpaces display;
        display.displayId = session_.monitorName(m);
        for (std::uint32_t d = 0; d < root.desktopCount; ++d) {
            display.spaces.push_back(spaces_.id(display.displayId, d));
        }
        display.current = spaces_.id(display.displayId, root.currentDesktop);
        displays.push_back(std::move(display));
    }
    return displays;
}

bool X11Spaces::isDesktop(SpaceId space) {
    auto place = spaces_.place(space);
    if (!place) {
        return true;
    }
    RootFacts root = session_.root().read(rootDesktops | rootMonitors | rootActive);
    if (root.timedOut || place->desktop != root.currentDesktop || !root.activeWindow) {
        return true;
    }
    // A full-screen window owns its monitor while it is active, as a full-screen space would.
    // The tracker knows the states of its clients; only a full-screen one has its place read.
    auto described = session_.tracker().described({*root.activeWindow}).front();
    if (described && !described->state.fullscreen) {
        return true;
    }
    WindowFacts active = session_.facts().read(*root.activeWindow, factGeometry | factState);
    if (!active.exists || !active.state.fullscreen || !active.client) {
        return true;
    }
    for (const Monitor& m : root.monitors) {
        if (session_.monitorName(m) == place->monitor && m.rect.intersects(*active.client)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> X11Spaces::displayId(std::uint32_t displayNumber) {
    RootFacts root = session_.root().read(rootMonitors);
    for (const Monitor& m : root.monitors) {
        if (Session::displayNumber(m) == displayNumber) {
            return session_.monitorName(m);
        }
    }
    return std::nullopt;
}

} // namespace vesk::x11
