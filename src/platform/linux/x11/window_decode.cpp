// A window's facts from its property replies.
#include "platform/linux/x11/window_decode.h"

#include <utility>

namespace vesk::x11 {

// Turns the property replies of one window into fields of WindowFacts, one block for each bit
// tested in facts. A field whose bit is not set keeps what f already held, so a record can be
// refreshed in part. A reply may be absent too: type, desktop and opacity then stay as they were.
// Atom lists go through windowTypeFrom and windowStateFrom, which match them against the atoms in
// Atoms.
void decodeWindowProperties(const WindowProperties& p, std::uint32_t facts, const Atoms& a,
                            WindowFacts& f) {
    if (facts & factType) {
        if (p.type) {
            f.type = windowTypeFrom(items32(*p.type), a);
        }
        if (p.transient && p.transient->type == XCB_ATOM_WINDOW) {
            if (auto owner = first32(*p.transient)) {
                f.transientFor = *owner;
            }
        }
    }
    if (facts & factState) {
        if (p.state) {
            f.state = windowStateFrom(items32(*p.state), a);
        }
        // WM_STATE: state, icon window; IconicState is 3.
        constexpr std::uint32_t iconicState = 3;
        // Has to follow the assignment above, which replaces the whole state, while
        // windowStateFrom never sets iconic. A missing or empty WM_STATE gives false.
        f.state.iconic = p.wmState && first32(*p.wmState) == iconicState;
    }
    if ((facts & factDesktop) && p.desktop) {
        f.desktop = first32(*p.desktop);
    }
    if (facts & factExtents) {
        f.extents = frameExtentsFrom(p.extents);
    }
    if ((facts & factOpacity) && p.opacity) {
        f.opacity = first32(*p.opacity);
    }
    // A pid already in f wins over the one the property claims.
    if ((facts & factPid) && !f.pid && p.netPid && p.netPid->type == XCB_ATOM_CARDINAL) {
        // Zero and values beyond the positive signed 32-bit range are dropped: 0x80000000 leaves
        // pid unset.
        if (auto pid = first32(*p.netPid); pid && *pid > 0 && *pid <= 0x7fffffff) {
            f.pid = static_cast<ProcessId>(*pid);
        }
    }
    if (facts & factClass) {
        f.className = wmClassName(p.wmClass);
    }
    if (facts & factTitle) {
        f.title = titleFrom(p.netName, p.wmName, a.utf8String);
    }
    if (facts & factIcon) {
        f.icon = iconFrom(p.icon);
        f.iconHints = iconHintsFrom(p.hints);
    }
    if (facts & factFocus) {
        f.takesFocus = takesFocusFrom(p.hints, p.protocols, a.wmTakeFocus);
    }
}

std::optional<WindowType> windowTypeFrom(const std::vector<std::uint32_t>& atoms, const Atoms& n) {
    const std::pair<xcb_atom_t, WindowType> table[] = {
        {n.netWmWindowTypeNormal, WindowType::normal},
        {n.netWmWindowTypeDialog, WindowType::dialog},
        {n.netWmWindowTypeDock, WindowType::dock},
        {n.netWmWindowTypeDesktop, WindowType::desktop},
        {n.netWmWindowTypeUtility, WindowType::utility},
        {n.netWmWindowTypeToolbar, WindowType::toolbar},
        {n.netWmWindowTypeMenu, WindowType::menu},
        {n.netWmWindowTypeSplash, WindowType::splash},
        {n.netWmWindowTypeNotification, WindowType::notification},
        {n.netWmWindowTypeTooltip, WindowType::popup},
        {n.netWmWindowTypePopupMenu, WindowType::popup},
        {n.netWmWindowTypeDropdownMenu, WindowType::popup},
        {n.netWmWindowTypeCombo, WindowType::popup},
        {n.netWmWindowTypeDnd, WindowType::popup},
    };
    // The list is in order of preference; the first type this program knows wins.
    for (std::uint32_t atom : atoms) {
        // The window's order decides, not the table's: a list of an unknown atom, dialog, normal
        // gives dialog.
        for (const auto& [known, type] : table) {
            // Without the XCB_ATOM_NONE test, a zero in the list would match a table atom that is
            // itself none.
            if (atom == known && known != XCB_ATOM_NONE) {
                return type;
            }
        }
    }
    return std::nullopt;
}

// Atoms not compared here are ignored, and an empty list gives a default WindowState.
WindowState windowStateFrom(const std::vector<std::uint32_t>& atoms, const Atoms& n) {
    WindowState state;
    for (std::uint32_t atom : atoms) {
        // Flags accumulate with |=, since a plain assignment would let the next atom clear what an
        // earlier one set.
        state.modal |= atom == n.netWmStateModal;
        state.above |= atom == n.netWmStateAbove;
        state.fullscreen |= atom == n.netWmStateFullscreen;
        state.hidden |= atom == n.netWmStateHidden;
        state.sticky |= atom == n.netWmStateSticky;
        state.maximizedVert |= atom == n.netWmStateMaximizedVert;
        state.maximizedHorz |= atom == n.netWmStateMaximizedHorz;
        state.shaded |= atom == n.netWmStateShaded;
        state.undecorated |= atom == n.obWmStateUndecorated;
    }
    return state;
}

} // namespace vesk::x11
