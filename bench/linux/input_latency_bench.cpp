// Input on a real X server: the time from sending a wheel click or a hot-key press with XTest
// to the backend's handler (measured by hand: the loop that waits looks only every few
// milliseconds). A grabbed wheel click freezes the pointer until the tap answers it, so the
// click's time to the handler is most of that freeze.
#include "linux/qt_loop.h"
#include "linux/x_session.h"
#include "platform/linux/input/keyboard_map.h"
#include "platform/linux/linux_platform.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <xcb/xtest.h>

namespace vesk::test {
namespace {

using Clock = std::chrono::steady_clock;

/// A private display with the backend and a client of its own that sends XTest input.
class Rig {
public:
    // A failed step only fills error_, so a caller must find error() empty before it uses
    // backend(), which dereferences backend_ unchecked.
    Rig()
        : session_(XSession::WindowManager::none) {
        if (!session_.ready()) {
            error_ = session_.error();
            return;
        }
        backend_ = LinuxPlatform::open({session_.display(), "/tmp/vesk-bench-defaults.json"});
        input_ = xcb_connect(session_.display().c_str(), nullptr);
        // xcb_connect() returns an object even when it cannot connect, so the failure shows only
        // through xcb_connection_has_error().
        if (!backend_ || xcb_connection_has_error(input_) != 0) {
            error_ = "no backend or no input connection";
        }
    }
    ~Rig() {
        // The backend and the input connection close here, while the private server still runs:
        // session_ is a member and is destroyed only after this body.
        backend_.reset();
        xcb_disconnect(input_);
    }

    const std::string& error() const { return error_; }
    LinuxPlatform& backend() { return *backend_; }

    /// The keycode of keysym on the server.
    std::uint8_t keycode(x11::Keysym keysym) {
        // Reads the whole keyboard map on each call, so the benchmarks look their keycodes up
        // before the timed loop. The first keycode wins when several carry the keysym, and 0
        // stands for none or for a map that could not be read.
        auto map = x11::KeyboardMap::read(backend_->session().connection());
        auto codes = map ? map->keycodesOf(keysym) : std::vector<std::uint8_t>{};
        return codes.empty() ? 0 : codes.front();
    }

    void fake(std::uint8_t type, std::uint8_t detail) {
        // The request only enters xcb's buffer, and flush() sends it. XCB_CURRENT_TIME is zero,
        // which XTest takes as no delay.
        xcb_test_fake_input(input_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    }
    void flush() { xcb_flush(input_); }

private:
    XSession session_;
    std::unique_ptr<LinuxPlatform> backend_;
    xcb_connection_t* input_ = nullptr;
    std::string error_;
};

void BM_SuperWheelClickToTapHandler(benchmark::State& state) {
    ensureApplication();
    Rig rig;
    if (!rig.error().empty()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    std::size_t events = 0;
    Clock::time_point heard;
    auto tap = rig.backend().input().eventTaps.createScrollTap([&](const ScrollEvent& e) {
        // The ended phase is dropped like the rest but not counted, so it can neither finish a
        // wait nor overwrite heard.
        if (e.scrollPhase != scrollphase::ended) {
            ++events;
            heard = Clock::now();
        }
        return EventVerdict::drop;
    });
    std::uint8_t super = rig.keycode(0xffeb);
    // Super stays down for the whole loop, so every click arrives with the modifier held. The
    // release after the loop also runs when a click is lost and the loop breaks.
    rig.fake(XCB_KEY_PRESS, super);
    for (auto _ : state) {
        std::size_t before = events;
        // X reports a wheel step up as a press and release of button 4, so the pair makes one
        // click.
        rig.fake(XCB_BUTTON_PRESS, 4);
        rig.fake(XCB_BUTTON_RELEASE, 4);
        // Taken with both requests queued but not yet sent, so the flush itself is part of the
        // measured time.
        Clock::time_point sent = Clock::now();
        rig.flush();
        if (!spinUntil([&] { return events > before; }, std::chrono::seconds(2))) {
            state.SkipWithError("a click did not reach the tap");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(heard - sent).count());
    }
    rig.fake(XCB_KEY_RELEASE, super);
    rig.flush();
}
BENCHMARK(BM_SuperWheelClickToTapHandler)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_HotKeyPressToHandler(benchmark::State& state) {
    ensureApplication();
    Rig rig;
    if (!rig.error().empty()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    HotKeyService& hotKeys = rig.backend().input().hotKeys;
    std::size_t presses = 0;
    Clock::time_point heard;
    Subscription handler = hotKeys.installPressedHandler([&](HotKeyId) {
        ++presses;
        heard = Clock::now();
    });
    // The handler above is installed before the hot key is registered and before a key is sent. It
    // ignores the id because this is the only hot key here.
    if (!hotKeys.registerHotKey(keycode::g, hotkeymod::control | hotkeymod::option,
                                HotKeyId{0x5645534B, 1})) {
        state.SkipWithError("the hot key was refused");
        return;
    }
    std::uint8_t control = rig.keycode(0xffe3);
    std::uint8_t alt = rig.keycode(0xffe9);
    std::uint8_t g = rig.keycode('g');
    // Both modifiers go down once and stay down, so an iteration sends only the press and release
    // of g.
    rig.fake(XCB_KEY_PRESS, control);
    rig.fake(XCB_KEY_PRESS, alt);
    for (auto _ : state) {
        std::size_t before = presses;
        rig.fake(XCB_KEY_PRESS, g);
        rig.fake(XCB_KEY_RELEASE, g);
        Clock::time_point sent = Clock::now();
        rig.flush();
        // The count from before the press tells a new call of the handler from an earlier one.
        // After two seconds without one the run ends as an error instead of hanging.
        if (!spinUntil([&] { return presses > before; }, std::chrono::seconds(2))) {
            state.SkipWithError("a press did not reach the handler");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(heard - sent).count());
    }
    rig.fake(XCB_KEY_RELEASE, alt);
    rig.fake(XCB_KEY_RELEASE, control);
    rig.flush();
}
BENCHMARK(BM_HotKeyPressToHandler)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
} // namespace vesk::test
