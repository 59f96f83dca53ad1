// Decoding a window's properties into its facts: reply data in, values out, no connection.
#pragma once

#include "platform/linux/x11/window_facts.h"

#include <optional>

namespace vesk::x11 {

/// The properties of one window as the server returned them; each absent when missing or not
/// asked for.
struct WindowProperties {
    std::optional<Property> type, transient, state, wmState, desktop, extents, opacity, netPid,
        wmClass, netName, wmName, icon, hints, protocols;
};

/// Fills the facts named by `facts` that properties carry: type and transient-for, state (with
/// WM_STATE's iconic state),
/// desktop, frame extents, opacity, the claimed pid (only when `facts.pid` is still empty: the
/// X-Resource extension knows better), class, title, icon and icon hints, and whether the client
/// takes the focus. Other facts are left as they are.
void decodeWindowProperties(const WindowProperties& properties, std::uint32_t facts,
                            const Atoms& atoms, WindowFacts& f);

} // namespace vesk::x11
