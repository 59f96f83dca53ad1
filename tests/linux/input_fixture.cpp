// xdotool, xmodmap and a probe's own grabs and windows for the input tests.
#include "linux/input_fixture.h"

#include <cstdlib>

namespace vesk::test {

// Returns nothing because gtest's ASSERT macros need a void function. A failure here ends only
// this helper, and the calling test runs on.
void InputTest::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The backend's loop runs meanwhile: a grabbed wheel click freezes the pointer until the
    // backend answers, and clicks that wait behind it would meet the keys of later commands.
    Child& child = session->spawn(command);
    ASSERT_TRUE(spinUntil([&] { return !child.running(); })) << "xdotool " << arguments.front();
}

void InputTest::xmodmap(const std::string& expression) {
    ASSERT_TRUE(session->run({"xmodmap", "-e", expression})) << "xmodmap " << expression;
}

// Opens a new connection and reads the mapping afresh on each call, so changes made by xmodmap are
// seen. If the connection or the read fails, the list is empty.
std::vector<std::uint8_t> InputTest::keycodesOf(x11::Keysym keysym) {
    auto connection = x11::Connection::open(session->display());
    if (!connection) {
        return {};
    }
    auto map = x11::KeyboardMap::read(*connection);
    return map ? map->keycodesOf(keysym) : std::vector<std::uint8_t>{};
}

// The result is 0 both when no modifier carries NumLock and when the server could not be read.
std::uint16_t InputTest::numLockMask() {
    auto connection = x11::Connection::open(session->display());
    auto map = connection ? x11::KeyboardMap::read(*connection) : std::nullopt;
    return map ? map->numLockMask() : 0;
}

bool InputTest::probeGrabsKey(std::uint8_t keycode, std::uint16_t modifiers, bool grab) {
    xcb_connection_t* c = probe->raw();
    xcb_void_cookie_t cookie = grab ? xcb_grab_key_checked(c, 0, probe->root(), modifiers, keycode,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                    : xcb_ungrab_key_checked(c, keycode, probe->root(), modifiers);
    // The check waits for the server's answer, so the grab is settled when this function returns.
    // A combination that another client already holds comes back as an error, and a null error
    // means success.
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

ButtonWindow::ButtonWindow(XProbe& probe, Rect frame)
    : probe_(probe)
    , window_(probe.createWindow(frame, "buttons")) {
    std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(probe.raw(), window_, XCB_CW_EVENT_MASK, &mask);
    // The reply is thrown away; only the round trip matters. It proves that the server has handled
    // the event mask above, so a click sent afterwards through another connection is not missed.
    std::free(xcb_get_input_focus_reply(probe.raw(), xcb_get_input_focus(probe.raw()), nullptr));
}

const std::vector<int>& ButtonWindow::presses() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(probe_.raw())) {
        // The top bit of the type marks events sent by another client and is masked off before
        // comparing.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (press->event == window_) {
                presses_.push_back(press->detail);
            }
        }
        // The queue is drained completely, so other events waiting on the probe's connection are
        // dropped here.
        std::free(event);
    }
    return presses_;
}

// The frame is read again until the window is viewable, because a window manager may move it. A
// frame of 100, 100, 300 by 200 gives the centre 250, 200.
Point ButtonWindow::centre() {
    std::optional<Rect> frame;
    waitUntil([&] {
        frame = probe_.frame(window_);
        return frame && probe_.viewable(window_);
    });
    Rect f = frame.value_or(Rect{});
    return Point{f.x + f.width / 2, f.y + f.height / 2};
}

} // namespace vesk::test
