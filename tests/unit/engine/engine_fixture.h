// A simulated desktop with one 1440 x 900 screen, three applications and a controller on
// virtual time, with the helpers the engine tests share.
#pragma once

#include "engine/controller.h"
#include "platform/sim/sim_platform.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {

class EngineTest : public testing::Test {
protected:
    /// The usable area of the primary screen in top-left coordinates (below the menu bar).
    static constexpr Rect usable{0, 25, 1440, 875};
    /// The full-screen frame of a lone window with the default 8-point spacing.
    static constexpr Rect fullFrame{8, 33, 1424, 859};

    EngineTest();
    ~EngineTest() override;

    Platform platform() { return sim.platform(); }

    /// Launches an application with an icon of its own.
    ProcessId launch(const std::string& bundle, ProcessId pid);
    /// Opens a window of app in front and lets the user focus it.
    WindowNumber open(ProcessId app, const std::string& title, Rect frame = {200, 200, 700, 500});
    /// Opens a window without focusing it (a background application's window).
    WindowNumber openInBackground(ProcessId app, const std::string& title,
                                  Rect frame = {200, 200, 700, 500});

    /// Creates the controller on the groups file of this test and starts it.
    void start();
    /// Ends the controller as the shell does on quit: save, restore, flush.
    void quit();
    /// Runs the main queue and the writer until nothing is left, without moving the clock.
    void settle();
    /// Moves the clock forward, running what falls due, then settles.
    void wait(double seconds);
    /// Lets the quiet and echo periods of the last presentation pass.
    void pastQuiet() { wait(0.5); }
    /// Replaces the active space's deck (card `current` current), shows it and lets the quiet
    /// and echo periods pass.
    void useDeck(std::vector<Card> cards, int current);
    /// Starts a case of a table afresh: no controller, no windows, no groups file.
    void clearDesktop();

    SpaceId space();
    const Deck& deck();
    /// The deck as one line, e.g. `*[1,2] sideBySide [3] full`.
    std::string describeDeck();
    /// The frames the current card's windows should have on the primary screen.
    std::vector<Rect> expectedFrames(const Card& card, Spacing spacing = {8, 8, 8});
    Rect frameOf(WindowNumber window);
    /// Moved off the screen by parking (a corner of one point left on the bottom edge).
    bool isParked(WindowNumber window);
    static sim::SimPanel& simPanel(Panel& panel) { return sim::SimUI::sim(panel); }
    std::filesystem::path groupsFile() const { return directory.path() / "groups.json"; }
    /// The writes the writer queue asked since the last `clearWrites()`.
    std::vector<sim::SimWrite> writes();
    void clearWrites() { sim.windowSystem().clearRecord(); }
    /// Window numbers placed or parked since the last `clearWrites()`.
    std::vector<WindowNumber> movedWindows();

    sim::SimPlatform sim;
    TempDirectory directory;
    std::unique_ptr<Controller> controller;
    std::uint32_t screen = 0;
    ProcessId editor = 0;
    ProcessId browser = 0;
    ProcessId terminal = 0;
};

} // namespace vesk
