// Subroles and layers from window types, states and transient-for hints.
#include "platform/linux/x11/classification.h"

#include "platform/ax_names.h"

namespace vesk::x11 {

namespace {

WindowType effectiveType(const WindowFacts& f) {
    // A declared type wins over the transient hint: a transient utility window stays a utility,
    // and only an untyped one becomes a dialog.
    if (f.type) {
        return *f.type;
    }
    return f.transientFor ? WindowType::dialog : WindowType::normal;
}

} // namespace

std::string_view subroleOf(const WindowFacts& f) {
    switch (effectiveType(f)) {
    case WindowType::normal:
        // A transient window gets here only if it declares itself normal, as untyped ones are
        // already dialogs.
        if (f.transientFor || f.state.modal) {
            return ax::dialog;
        }
        return ax::standardWindow;
    case WindowType::dialog:
        return ax::dialog;
    case WindowType::utility:
    case WindowType::toolbar:
        return ax::floatingWindow;
    default:
        return unknownSubrole;
    }
}

std::int32_t layerOf(const WindowFacts& f) {
    switch (effectiveType(f)) {
    case WindowType::desktop:
        return desktopLayer;
    case WindowType::dock:
        return dockLayer;
    case WindowType::notification:
    case WindowType::popup:
    case WindowType::menu:
        return popupLayer;
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::splash:
        return floatingLayer;
    case WindowType::normal:
    case WindowType::dialog:
        // Only normal and dialog windows go on to the state checks; a fullscreen dock keeps layer
        // 20.
        break;
    }
    // Tested before above, so a window with both states gets layer 25, not 3.
    if (f.state.fullscreen) {
        return fullScreenLayer;
    }
    if (f.state.above) {
        return floatingLayer;
    }
    return normalLayer;
}

} // namespace vesk::x11
