// Window kinds and states from window types, states and transient-for hints.
#include "platform/linux/x11/classification.h"

namespace vesk::x11 {

// The order of the tests decides: override-redirect wins over any declared type, so such a dock is
// still an overlay.
WindowKind kindOf(const WindowFacts& f) {
    if (f.overrideRedirect) {
        return WindowKind::overlay; // no window manager places or lists it
    }
    // The transient hint fills in only for a missing type; a declared utility window stays utility
    // even when transient.
    const WindowType type =
        f.type.value_or(f.transientFor ? WindowType::dialog : WindowType::normal);
    switch (type) {
    case WindowType::normal:
        return f.transientFor || f.state.modal ? WindowKind::dialog : WindowKind::normal;
    case WindowType::dialog:
        return WindowKind::dialog;
    case WindowType::utility:
    case WindowType::toolbar:
        return WindowKind::utility;
    case WindowType::dock:
        return WindowKind::dock;
    case WindowType::desktop:
        return WindowKind::desktop;
    case WindowType::menu:
    case WindowType::splash:
    case WindowType::notification:
    case WindowType::popup:
        break;
    }
    // The four types that break out of the switch end here, as would a value outside the
    // enumeration.
    return WindowKind::overlay;
}

WindowStates statesOf(const WindowState& s) {
    WindowStates states;
    states.minimized = s.hidden || s.iconic;
    // Going from one maximized direction to both leaves this true, so ClientTracker::checkStates
    // sees no change from it.
    states.maximized = s.maximizedVert || s.maximizedHorz;
    states.fullScreen = s.fullscreen;
    states.shaded = s.shaded;
    return states;
}

} // namespace vesk::x11
