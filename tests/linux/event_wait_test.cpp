// Waits for events on the backend's connection: a wait's match sees every event taken while it
// lives, also those that come while an earlier match has not been taken yet.
#include "linux/x_session.h"
#include "platform/linux/x11/connection.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

TEST(EventWaitTest, AMatchPendingStillShowsTheEventsAfterItToTheWait) {
    XSession session(XSession::WindowManager::none);
    ASSERT_TRUE(session.ready());
    auto c = x11::Connection::open(session.display());
    ASSERT_NE(c, nullptr);
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 3; ++i) {
        const xcb_window_t w = xcb_generate_id(c->raw());
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c->raw(), XCB_COPY_FROM_PARENT, w, c->root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        windows.push_back(w);
    }
    c->flush();

    // Which windows' properties changed, as a wait that reads only those again notes them.
    std::mutex lock;
    std::vector<xcb_window_t> named;
    x11::Connection::EventWait changes(*c, [&](const xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        std::lock_guard guard(lock);
        named.push_back(reinterpret_cast<const xcb_property_notify_event_t*>(e)->window);
        return true;
    });
    const std::uint8_t value = 1;
    for (xcb_window_t w : windows) {
        xcb_change_property(c->raw(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, 1, &value);
    }
    // Their events are all queued before the first look, which takes them in one go.
    free(xcb_get_input_focus_reply(c->raw(), xcb_get_input_focus(c->raw()), nullptr));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        ASSERT_TRUE(changes.next(deadline)) << "a window's change never reached the wait";
        std::lock_guard guard(lock);
        if (named.size() >= windows.size()) {
            break;
        }
    }
    std::lock_guard guard(lock);
    for (xcb_window_t w : windows) {
        EXPECT_NE(std::find(named.begin(), named.end(), w), named.end()) << "window " << w;
    }
}

} // namespace
} // namespace vesk::test
