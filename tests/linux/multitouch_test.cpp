// Swipe gestures as contact frames: the server's swipe events of a started device, delivered on
// the frame thread. Xvfb has no gesture device, so the test hands the events in itself.
#include "linux/input_fixture.h"

#include <mutex>
#include <thread>

#include <xcb/xinput.h>

namespace vesk::test {
namespace {

// Hand-built swipe events go to the multitouch handler on the test thread, and contact frames come
// back through a registered callback on another thread. The callback copies what it is given into
// a list under a mutex, and the test polls copies of that list until the expected frames are in. A
// device must be started before its swipes count, and stopping it ends them.
struct Frame {
    std::int32_t device;
    std::vector<TouchContact> contacts;
    bool nullTouches;
    std::thread::id thread;
};

class MultitouchTest : public InputTest {
protected:
    xcb_input_gesture_swipe_begin_event_t swipe(std::uint16_t type, std::uint32_t touches,
                                                double dy, std::uint16_t source) {
        xcb_input_gesture_swipe_begin_event_t e{};
        e.response_type = XCB_GE_GENERIC;
        e.extension = backend->session().connection().xinputOpcode();
        e.event_type = type;
        e.detail = touches;
        // XInput deltas are 16.16 fixed point, so the value is scaled by 65536: a dy of -0.5
        // becomes -32768.
        e.delta_unaccel_y = static_cast<xcb_input_fp1616_t>(dy * 65536);
        // At three times the raw delta, reading this field by mistake would show: the contacts
        // would stand at 0.8 instead of 0.6.
        e.delta_y = static_cast<xcb_input_fp1616_t>(dy * 3 * 65536); // acceleration is not used
        e.sourceid = source;
        return e;
    }
    bool feed(const xcb_input_gesture_swipe_begin_event_t& e) {
        return backend->x11Input().multitouch().handle(
            reinterpret_cast<const xcb_generic_event_t*>(&e));
    }
    std::vector<Frame> frames() {
        // The frame thread may append while the test polls, so the caller gets a copy made under
        // the lock.
        std::lock_guard lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<Frame> received;
};

TEST_P(MultitouchTest, ThreeFingerSwipesOfAStartedDeviceBecomeFramesOnTheFrameThread) {
    Multitouch& touch = backend->input().multitouch;
    const TouchDevice device{12};
    touch.registerContactFrameCallback(device, [this](std::int32_t id, const TouchContact* touches,
                                                      std::int32_t count, double, std::int32_t) {
        std::lock_guard lock(mutex);
        // Null touches and a zero count both give an empty vector, so nullTouches keeps the two
        // apart for the check on the end frame.
        received.push_back(Frame{id,
                                 touches ? std::vector<TouchContact>(touches, touches + count)
                                         : std::vector<TouchContact>{},
                                 touches == nullptr, std::this_thread::get_id()});
    });
    // Not started: nothing.
    EXPECT_FALSE(feed(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 12)));
    touch.start(device, 0);
    EXPECT_TRUE(feed(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 12)));
    // Negative is upward: a tenth of the pad's height takes the contacts from 0.5 to 0.6.
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 3, -x11::SwipeContacts::padHeight / 10, 12));
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 13)); // another device: not started
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_END, 3, 0, 12));
    // A four-finger swipe gives no frames.
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 4, 0, 12));
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 4, -100, 12));
    feed(swipe(XCB_INPUT_GESTURE_SWIPE_END, 4, 0, 12));
    // Only the begin, update and end of device 12's three-finger swipe count, which makes three
    // frames.
    ASSERT_TRUE(spinUntil([&] { return frames().size() >= 3; }));
    touch.stop(device);
    EXPECT_FALSE(feed(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 12)));
    std::vector<Frame> got = frames();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].contacts.size(), 3u);
    EXPECT_FLOAT_EQ(got[0].contacts[0].normalizedY, 0.5F);
    EXPECT_FLOAT_EQ(got[1].contacts[2].normalizedY, 0.6F); // upward travel raises the contacts
    EXPECT_EQ(got[1].contacts[2].state, contactstate::touching);
    EXPECT_TRUE(got[2].contacts.empty());
    EXPECT_FALSE(got[2].nullTouches) << "the end is an empty frame, not one without data";
    for (const Frame& f : got) {
        EXPECT_EQ(f.device, 12);
        EXPECT_NE(f.thread, std::this_thread::get_id());
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, MultitouchTest,
                         ::testing::Values(XSession::WindowManager::none), windowManagerName);

} // namespace
} // namespace vesk::test
