// Writes through the window manager's EWMH messages, or straight configure requests without one.
#include "platform/linux/x11/window_writer.h"

#include <cmath>
#include <limits>

namespace vesk::x11 {

namespace {

// Source indication "pager": a request made on the user's behalf by a desktop tool, which
// window managers carry out without their focus-stealing rules.
constexpr std::uint32_t sourcePager = 2;
// Goes in the low byte of the flags of _NET_MOVERESIZE_WINDOW, where 0 would mean the gravity from
// the client's own size hints.
constexpr std::uint32_t northWestGravity = 1;
// The ICCCM state number that a WM_CHANGE_STATE message carries to ask for iconifying.
constexpr std::uint32_t iconicState = 3;

// Rounds to a whole pixel and clamps to the signed 16 bits that X11 has for positions: 12.5 gives
// 13, -40000 gives -32768. The negated test also catches NaN, which fails every comparison and so
// ends at -32768 instead of reaching the cast, where it would be undefined.
std::int32_t coordinate(double value) {
    double r = std::round(value);
    if (!(r > -32768)) {
        return -32768;
    }
    return r < 32767 ? static_cast<std::int32_t>(r) : 32767;
}

// Rounds a width or height and keeps it within 1 to 32767. The server refuses a window of zero
// width or height, so 0.4, negative values and NaN all become 1.
std::uint32_t length(double value) {
    double r = std::round(value);
    if (!(r >= 1)) {
        return 1;
    }
    return r < 32767 ? static_cast<std::uint32_t>(r) : 32767;
}

} // namespace

WindowWriter::WindowWriter(Connection& connection, const Atoms& atoms, WmSync& sync,
                           RootReader& root)
    : connection_(connection)
    , atoms_(atoms)
    , sync_(sync)
    , root_(root) {}

// Ends each write with the sequence number of its last request. A write made of several requests
// passes only the last one, since the server handles a connection's requests in order.
void WindowWriter::sent(unsigned int sequence) {
    lastSequence_ = sequence;
    sync_.noteRequest();
    root_.wrote(sequence);
}

// Sends a client message about window to the root, with the event mask EWMH prescribes so that the
// window manager receives it. It does not call sent: the caller does, once its whole group of
// messages is out.
unsigned int WindowWriter::sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t d0,
                                      std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                                      std::uint32_t d4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    return xcb_send_event(connection_.raw(), 0, connection_.root(),
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                          reinterpret_cast<const char*>(&message))
        .sequence;
}

// origin is the outer frame's corner in global coordinates. client counts only in the message
// branch, whose flags mark all four values as present; the configure request leaves the size
// alone.
void WindowWriter::move(xcb_window_t window, Point origin, Size client,
                        const WriteContext& context) {
    unsigned int sequence = 0;
    Point root = globalToRoot(origin, context.primary);
    std::int32_t x = coordinate(root.x);
    std::int32_t y = coordinate(root.y);
    if (context.managed && context.supportsMoveResize) {
        // NorthWest gravity makes x, y the outer frame's corner whatever gravity the client
        // asked for in its size hints.
        std::uint32_t flags = northWestGravity | (0xFu << 8) | (sourcePager << 12);
        // The flags come to 0x2F01: gravity 1, presence bits 8 to 11 for x, y, width and height,
        // source 2 from bit 12. Negative positions travel as two's complement, so -10 is sent as
        // 0xFFFFFFF6.
        sequence =
            sendToRoot(window, atoms_.netMoveresizeWindow, flags, static_cast<std::uint32_t>(x),
                       static_cast<std::uint32_t>(y), length(client.width), length(client.height));
    } else {
        // Without a window manager the window is its own frame; with one that lacks the EWMH
        // message, the configure request goes to it (ICCCM).
        std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        sequence = xcb_configure_window(connection_.raw(), window,
                                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values)
                       .sequence;
    }
    sent(sequence);
}

// Takes the outer size but sends the client size, because both requests measure the window without
// its decoration.
void WindowWriter::resize(xcb_window_t window, Size outer, const Decoration& decoration,
                          const WriteContext& context) {
    unsigned int sequence = 0;
    Size client = clientSizeFor(outer, decoration);
    std::uint32_t width = length(client.width);
    std::uint32_t height = length(client.height);
    if (context.managed && context.supportsMoveResize) {
        // Only bits 10 and 11 (width and height) are set, giving 0x2C01, so the zeros passed for x
        // and y are ignored.
        std::uint32_t flags = northWestGravity | (1u << 10) | (1u << 11) | (sourcePager << 12);
        sequence = sendToRoot(window, atoms_.netMoveresizeWindow, flags, 0, 0, width, height);
    } else {
        std::uint32_t values[] = {width, height};
        sequence = xcb_configure_window(connection_.raw(), window,
                                        XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values)
                       .sequence;
    }
    sent(sequence);
}

// Sends position and size in one request, so that no state with only one of them applied comes
// between. The position is the frame's corner, while the size is the client's.
void WindowWriter::moveResize(xcb_window_t window, const Rect& frame, const Decoration& decoration,
                              const WriteContext& context) {
    unsigned int sequence = 0;
    Point root = globalToRoot(frame.origin(), context.primary);
    std::int32_t x = coordinate(root.x);
    std::int32_t y = coordinate(root.y);
    Size client = clientSizeFor(frame.size(), decoration);
    std::uint32_t width = length(client.width);
    std::uint32_t height = length(client.height);
    if (context.managed && context.supportsMoveResize) {
        std::uint32_t flags = northWestGravity | (0xFu << 8) | (sourcePager << 12);
        sequence =
            sendToRoot(window, atoms_.netMoveresizeWindow, flags, static_cast<std::uint32_t>(x),
                       static_cast<std::uint32_t>(y), width, height);
    } else {
        // The values must follow the ascending order of the mask bits: x, y, width, height.
        std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  width, height};
        sequence = xcb_configure_window(connection_.raw(), window,
                                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                            XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                        values)
                       .sequence;
    }
    sent(sequence);
}

void WindowWriter::raise(xcb_window_t window, const WriteContext& context) {
    restack(window, XCB_STACK_MODE_ABOVE, context);
}

void WindowWriter::lower(xcb_window_t window, const WriteContext& context) {
    restack(window, XCB_STACK_MODE_BELOW, context);
}

// No single EWMH message both moves and restacks, so with either message supported this becomes
// two writes, each choosing its own route. Otherwise one configure request does both at once, and
// client is not used.
void WindowWriter::moveToBottom(xcb_window_t window, Point origin, Size client,
                                const WriteContext& context) {
    if (context.managed && (context.supportsMoveResize || context.supportsRestack)) {
        move(window, origin, client, context);
        lower(window, context);
        return;
    }
    const Point root = globalToRoot(origin, context.primary);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(coordinate(root.x)),
                                    static_cast<std::uint32_t>(coordinate(root.y)),
                                    XCB_STACK_MODE_BELOW};
    sent(xcb_configure_window(
             connection_.raw(), window,
             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE, values)
             .sequence);
}

// Names no sibling, so mode applies against the whole stack: above puts the window on top, below
// at the bottom.
void WindowWriter::restack(xcb_window_t window, std::uint32_t mode, const WriteContext& context) {
    unsigned int sequence = 0;
    if (context.managed && context.supportsRestack) {
        sequence =
            sendToRoot(window, atoms_.netRestackWindow, sourcePager, XCB_WINDOW_NONE, mode, 0, 0);
    } else {
        sequence =
            xcb_configure_window(connection_.raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &mode)
                .sequence;
    }
    sent(sequence);
}

bool WindowWriter::withoutDecoration(const std::optional<WindowState>& state,
                                     const WriteContext& context) {
    // A window the user undecorated stays so; one whose state is not known keeps its
    // decoration (the animation is the lesser harm).
    return context.managed && context.supportsUndecorated && state && !state->undecorated;
}

// Leaves sent to the caller, because it is one step of a longer sequence in iconify and reveal.
unsigned int WindowWriter::setUndecorated(xcb_window_t window, bool undecorated) {
    constexpr std::uint32_t remove = 0;
    constexpr std::uint32_t add = 1;
    return sendToRoot(window, atoms_.netWmState, undecorated ? add : remove,
                      atoms_.obWmStateUndecorated, XCB_ATOM_NONE, sourcePager, 0);
}

void WindowWriter::iconify(xcb_window_t window, const std::optional<WindowState>& state,
                           const WriteContext& context) {
    // Decided once, so that the removal of the decoration and its return stay paired.
    const bool bare = withoutDecoration(state, context);
    if (bare) {
        setUndecorated(window, true);
    }
    // Must stand between the two decoration messages: the window manager gets them in this order,
    // so the window iconifies bare and has its decoration asked back afterwards.
    unsigned int sequence = sendToRoot(window, atoms_.wmChangeState, iconicState, 0, 0, 0, 0);
    if (bare) {
        sequence = setUndecorated(window, false);
    }
    sent(sequence);
}

void WindowWriter::toDesktop(xcb_window_t window, std::uint32_t desktop) {
    sent(sendToRoot(window, atoms_.netWmDesktop, desktop, sourcePager, 0, 0, 0));
}

// Mapping is the ICCCM way out of the iconified state. A window manager gets the request
// redirected to it; without one the server maps the window itself, so one call serves both.
void WindowWriter::reveal(xcb_window_t window, const std::optional<WindowState>& state,
                          const WriteContext& context) {
    const bool bare = withoutDecoration(state, context);
    if (bare) {
        setUndecorated(window, true);
    }
    unsigned int sequence = xcb_map_window(connection_.raw(), window).sequence;
    if (bare) {
        sequence = setUndecorated(window, false);
    }
    sent(sequence);
}

void WindowWriter::clearPinningStates(xcb_window_t window, const WindowState& state,
                                      const WriteContext& context) {
    if (!context.managed || !state.pinsGeometry()) {
        return;
    }
    // Stays 0 until drop runs, so the early return above must let through only windows with one of
    // the three states below.
    unsigned int sequence = 0;
    constexpr std::uint32_t remove = 0;
    auto drop = [&](xcb_atom_t first, xcb_atom_t second) {
        sequence = sendToRoot(window, atoms_.netWmState, remove, first, second, sourcePager, 0);
    };
    // One _NET_WM_STATE message holds two properties, so both axes go together even when only one
    // is set. A window both maximized and fullscreen takes two messages, and the second one's
    // sequence is reported.
    if (state.maximizedVert || state.maximizedHorz) {
        drop(atoms_.netWmStateMaximizedVert, atoms_.netWmStateMaximizedHorz);
    }
    if (state.fullscreen) {
        drop(atoms_.netWmStateFullscreen, XCB_ATOM_NONE);
    }
    if (state.shaded) {
        drop(atoms_.netWmStateShaded, XCB_ATOM_NONE);
    }
    sent(sequence);
}

// time reaches only the window manager's message; the direct focus request uses the server's
// current time.
void WindowWriter::activate(xcb_window_t window, const WriteContext& context,
                            xcb_timestamp_t time) {
    unsigned int sequence = 0;
    if (context.managed && context.supportsActivate) {
        sequence =
            sendToRoot(window, atoms_.netActiveWindow, sourcePager, time, XCB_WINDOW_NONE, 0, 0);
    } else {
        sequence = xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                       XCB_CURRENT_TIME)
                       .sequence;
    }
    sent(sequence);
}

// Without a window the focus becomes None, and the server then discards keyboard input until a new
// focus is set.
void WindowWriter::unfocus(std::optional<xcb_window_t> to) {
    sent(xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_POINTER_ROOT, to.value_or(XCB_NONE),
                             XCB_CURRENT_TIME)
             .sequence);
}

} // namespace vesk::x11
