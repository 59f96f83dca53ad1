// A simulated desktop with one 1440 x 900 screen, three applications and the application shell
// on virtual time, with the helpers the shell tests share.
#pragma once

#include "app/app_delegate.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_shell.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {

class AppTest : public testing::Test {
protected:
    /// The full-screen frame of a lone window with the default 8-point spacing.
    static constexpr Rect fullFrame{8, 33, 1424, 859};

    /// The instance the launch agent started (so launching hands nothing over), trusted.
    AppTest();
    ~AppTest() override;

    ProcessId launchApp(const std::string& bundle, ProcessId pid);
    /// Opens a window of app in front and lets the user focus it.
    WindowNumber open(ProcessId app, const std::string& title);

    /// Makes the delegate on this test's groups file.
    AppDelegate& make();
    /// Makes the delegate, runs its launch and settles.
    AppDelegate& launch();
    /// Opens A (editor), B (browser) and C (terminal), launches, and shows the card at current.
    void launchWithThreeCards(int current);
    /// Shows the card at index (its window focused), as a card switch does.
    void makeCurrent(int index);
    void settle() { sim.settle(); }
    void wait(double seconds) {
        sim.advance(seconds);
        sim.settle();
    }
    /// Lets the quiet period of the last presentation pass.
    void pastQuiet() { wait(0.5); }

    Controller& controller() { return delegate->controller; }
    SpaceId space() { return controller().windows().activeSpace(); }
    const Deck& deck() { return controller().decks().at(space()); }
    /// The deck as one line, e.g. `*[100] full [101] full`.
    std::string describeDeck();
    Rect frameOf(WindowNumber window) { return sim.desktop().frame(window); }
    /// Moved off the screen by parking.
    bool isParked(WindowNumber window);
    /// Whether the current card's windows are exactly these.
    std::vector<WindowNumber> currentWindows();
    std::filesystem::path groupsFile() const { return directory.path() / "groups.json"; }
    /// The strip's panel.
    sim::SimPanel& stripPanel() { return sim::SimUI::sim(controller().strip().panel()); }
    sim::SimStatusItem& item() { return *shell.statusBar().item(); }
    /// The haptic taps so far.
    std::size_t taps() { return sim.haptics().taps().size(); }

    sim::SimPlatform sim;
    sim::SimShell shell{sim};
    TempDirectory directory;
    std::unique_ptr<AppDelegate> delegate;
    std::uint32_t screen = 0;
    ProcessId editor = 0;
    ProcessId browser = 0;
    ProcessId terminal = 0;
    /// The windows of launchWithThreeCards.
    WindowNumber a = 0, b = 0, c = 0;
};

} // namespace vesk
