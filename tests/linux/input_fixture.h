// InputTest: the backend on a private X session, driven by xdotool (XTest) and watched by a
// client of the test's own.
#pragma once

#include "linux/backend_fixture.h"
#include "platform/linux/input/keyboard_map.h"

#include <string>
#include <vector>

namespace vesk::test {

class InputTest : public BackendTest {
protected:
    /// Runs xdotool with arguments on the session to its end, the backend's loop running.
    void xdotool(const std::vector<std::string>& arguments);
    /// Runs xmodmap with one expression.
    void xmodmap(const std::string& expression);

    /// The server's keycodes of keysym, read without the backend.
    std::vector<std::uint8_t> keycodesOf(x11::Keysym keysym);
    /// The modifier bit NumLock sets on the server.
    std::uint16_t numLockMask();

    /// Grabs (or lets go of) a key combination on the root as the probe, another client;
    /// true when the server allowed it.
    bool probeGrabsKey(std::uint8_t keycode, std::uint16_t modifiers, bool grab = true);
};

/// A window of the test's own that records the button presses it receives.
class ButtonWindow {
public:
    ButtonWindow(XProbe& probe, Rect frame);
    /// Reads what arrived; the buttons pressed on the window so far.
    const std::vector<int>& presses();
    /// The centre of the window on the root, once mapped (and framed).
    Point centre();

private:
    XProbe& probe_;
    xcb_window_t window_;
    std::vector<int> presses_;
};

} // namespace vesk::test
