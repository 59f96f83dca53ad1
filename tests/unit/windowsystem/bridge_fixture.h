// The simulated desktop a window-system test starts from: one 1440 x 900 primary screen, and
// helpers to launch applications, open windows and read what the writer queue asked.
#pragma once

#include "platform/sim/sim_platform.h"
#include "windowsystem/window_server.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
/// Screens read as their frame and display number in failure messages.
void PrintTo(const Screen& screen, std::ostream* out);
} // namespace vesk

namespace vesk::test {

/// The label of the writer queue; every transaction must come from it.
inline constexpr std::string_view writerLabel = "com.halvorin.vesk.ax";

/// "place (200, 150, 600, 400)", "move (200, 150)", "size (600 x 400)", "focus",
/// "park (1439, 899)": one write, readable in a failure message.
std::string describe(const sim::SimWrite& write);

class BridgeTest : public testing::Test {
protected:
    static constexpr Rect primaryFrame{0, 0, 1440, 900};

    BridgeTest();
    ~BridgeTest() override;

    /// The server under test, made on first use (so a test can arrange screens first) over
    /// `platform` when set, else over the simulated platform.
    WindowServer& server();
    std::optional<Platform> platform;

    /// Adds a screen (bottom-left-origin frame), adjusted by tweak; returns its display number.
    std::uint32_t addScreen(const Rect& frame,
                            const std::function<void(sim::SimScreen&)>& tweak = {});

    /// The seam's form of an added screen.
    Screen screenOf(std::uint32_t displayNumber);

    /// Launches an application; pids are handed out from 501. An empty application id gives an
    /// application without an id.
    ProcessId launch(const std::string& bundle,
                     ActivationPolicy policy = ActivationPolicy::regular);

    /// Opens an ordinary window of pid at frame (top-left origin), adjusted by tweak.
    WindowNumber open(ProcessId pid, const Rect& frame,
                      const std::function<void(sim::SimWindow&)>& tweak = {});

    /// The writes asked so far, described; fails the test if one came from elsewhere than the
    /// writer queue.
    std::vector<std::string> writes();

    /// Like `writes()`, restricted to one window.
    std::vector<std::string> writesTo(WindowNumber window);

    /// The transactions asked so far.
    std::vector<sim::SimTransaction> transactions() { return sim.windowSystem().transactions(); }

    /// Forgets the transactions and log lines recorded so far.
    void forgetCalls();

    /// The messages logged in the "windows" category.
    std::vector<std::string> windowLog();

    /// Changes the window manager's behaviour.
    void windowManager(const std::function<void(sim::SimWindowManager&)>& change) {
        sim.desktop().editWindowManager(change);
    }

    sim::SimPlatform sim;
    std::uint32_t primaryDisplay = 0;

private:
    std::unique_ptr<WindowServer> server_;
    ProcessId nextPid_ = 501;
};

} // namespace vesk::test
