// Interning the backend's atoms in one round trip.
#include "platform/linux/x11/atoms.h"

#include <array>
#include <cstring>
#include <utility>

namespace vesk::x11 {

namespace {

using Member = xcb_atom_t Atoms::*;

// Resolves a fixed list of X atom names into the fields of an Atoms value. The table pairs each
// name with a pointer to the member that receives its atom, and intern walks it twice, first to
// send the requests and then to collect the replies. The table index ties a cookie to its member,
// so both loops must use the same order. A new atom needs a field in Atoms and a row here; intern
// leaves a field without a row as it was initialised.
constexpr std::pair<const char*, Member> names[] = {
    {"UTF8_STRING", &Atoms::utf8String},
    {"WM_STATE", &Atoms::wmState},
    {"WM_CHANGE_STATE", &Atoms::wmChangeState},
    {"WM_PROTOCOLS", &Atoms::wmProtocols},
    {"WM_TAKE_FOCUS", &Atoms::wmTakeFocus},
    {"_NET_SUPPORTED", &Atoms::netSupported},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::netSupportingWmCheck},
    {"WM_S0", &Atoms::wmS0},
    {"_NET_CLIENT_LIST", &Atoms::netClientList},
    {"_NET_CLIENT_LIST_STACKING", &Atoms::netClientListStacking},
    {"_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow},
    {"_NET_CURRENT_DESKTOP", &Atoms::netCurrentDesktop},
    {"_NET_NUMBER_OF_DESKTOPS", &Atoms::netNumberOfDesktops},
    {"_NET_WORKAREA", &Atoms::netWorkarea},
    {"_NET_WM_NAME", &Atoms::netWmName},
    {"_NET_WM_PID", &Atoms::netWmPid},
    {"_NET_WM_DESKTOP", &Atoms::netWmDesktop},
    {"_NET_WM_ICON", &Atoms::netWmIcon},
    {"_NET_WM_WINDOW_OPACITY", &Atoms::netWmWindowOpacity},
    {"_NET_FRAME_EXTENTS", &Atoms::netFrameExtents},
    {"_NET_REQUEST_FRAME_EXTENTS", &Atoms::netRequestFrameExtents},
    {"_NET_MOVERESIZE_WINDOW", &Atoms::netMoveresizeWindow},
    {"_NET_RESTACK_WINDOW", &Atoms::netRestackWindow},
    {"_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::netWmWindowTypeNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::netWmWindowTypeDialog},
    {"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::netWmWindowTypeDock},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::netWmWindowTypeDesktop},
    {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::netWmWindowTypeUtility},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", &Atoms::netWmWindowTypeToolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", &Atoms::netWmWindowTypeMenu},
    {"_NET_WM_WINDOW_TYPE_SPLASH", &Atoms::netWmWindowTypeSplash},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &Atoms::netWmWindowTypeNotification},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", &Atoms::netWmWindowTypeTooltip},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::netWmWindowTypePopupMenu},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &Atoms::netWmWindowTypeDropdownMenu},
    {"_NET_WM_WINDOW_TYPE_COMBO", &Atoms::netWmWindowTypeCombo},
    {"_NET_WM_WINDOW_TYPE_DND", &Atoms::netWmWindowTypeDnd},
    {"_NET_WM_STATE", &Atoms::netWmState},
    {"_NET_WM_STATE_MODAL", &Atoms::netWmStateModal},
    {"_NET_WM_STATE_ABOVE", &Atoms::netWmStateAbove},
    {"_NET_WM_STATE_FULLSCREEN", &Atoms::netWmStateFullscreen},
    {"_NET_WM_STATE_HIDDEN", &Atoms::netWmStateHidden},
    {"_NET_WM_STATE_STICKY", &Atoms::netWmStateSticky},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &Atoms::netWmStateMaximizedVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &Atoms::netWmStateMaximizedHorz},
    {"_NET_WM_STATE_SHADED", &Atoms::netWmStateShaded},
    {"_OB_WM_STATE_UNDECORATED", &Atoms::obWmStateUndecorated},
    {"_VESK_TIMESTAMP", &Atoms::veskTimestamp},
    {"_VESK_PARKED_FRAME", &Atoms::veskParkedFrame},
    {"_VESK_PARKED_WINDOWS", &Atoms::veskParkedWindows},
};

} // namespace

std::optional<Atoms> Atoms::intern(Connection& connection) {
    std::array<xcb_intern_atom_cookie_t, std::size(names)> cookies{};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const char* name = names[i].first;
        // The 0 turns only_if_exists off, so the server creates a name nobody has used yet instead
        // of answering with no atom. The length leaves out the terminating zero: "WM_S0" is sent
        // as 5 bytes.
        cookies[i] = xcb_intern_atom(connection.raw(), 0,
                                     static_cast<std::uint16_t>(std::strlen(name)), name);
    }
    // One deadline is passed to every wait, so the time allowed is for the whole batch and does
    // not start afresh with each reply.
    Deadline deadline = connection.deadline();
    Atoms atoms;
    bool complete = true;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto reply = connection.wait<xcb_intern_atom_reply_t>(cookies[i], deadline);
        if (!reply.ok()) {
            complete = false;
            // The loop goes on after a failure so that the remaining cookies are still waited for;
            // leaving at once would keep their replies unclaimed in the connection.
            continue;
        }
        // The write goes through the member pointer of the same row: the reply for "WM_STATE"
        // lands in atoms.wmState.
        atoms.*(names[i].second) = reply->atom;
    }
    // A single failed reply discards the whole set, so a caller gets either every atom in the
    // table or none.
    if (!complete) {
        return std::nullopt;
    }
    return atoms;
}

} // namespace vesk::x11
