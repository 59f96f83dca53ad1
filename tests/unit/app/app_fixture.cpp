// The shared desktop of the shell tests.
#include "app_fixture.h"

#include "support/controller_probe.h"

#include <sstream>

namespace vesk {

// Arranges a simulated desktop and drives the application shell over it. The constructor sets up
// the surroundings but makes no delegate, so a test can still change trust, preferences or windows
// before it calls make() or launch(). The helpers that look at the deck go through the delegate,
// so one of those two has to run first.
AppTest::AppTest() {
    screen =
        sim.desktop().addScreen(sim::SimScreen{.frame = {0, 0, 1440, 900}, .name = "Built-in"});
    editor = launchApp("com.example.editor", 101);
    browser = launchApp("com.example.browser", 102);
    terminal = launchApp("com.example.terminal", 103);
    sim.desktop().setPointer({700, 450});
    shell.serviceManager().setStartedByManager(true);
    shell.processInfo().setVersion("1.2");
}

AppTest::~AppTest() {
    delegate.reset();
}

ProcessId AppTest::launchApp(const std::string& bundle, ProcessId pid) {
    return sim.desktop().addApp(sim::SimApp::ordinary(bundle, pid));
}

WindowNumber AppTest::open(ProcessId app, const std::string& title) {
    sim::SimWindow window;
    window.owner = app;
    window.title = title;
    window.frame = {200, 200, 700, 500};
    const WindowNumber number = sim.desktop().addWindow(window);
    sim.desktop().focus(number);
    return number;
}

AppDelegate& AppTest::make() {
    delegate =
        std::make_unique<AppDelegate>(shell.platform(), sim.input(), GroupStore(groupsFile()));
    return *delegate;
}

void AppTest::launchWithThreeCards(int current) {
    a = open(editor, "A");
    b = open(browser, "B");
    c = open(terminal, "C");
    launch();
    pastQuiet();
    makeCurrent(current);
}

void AppTest::makeCurrent(int index) {
    // Writes the index straight into the engine's deck; nothing moves on the desktop until
    // present() lays the deck out.
    ControllerProbe(controller()).decks[space()].current = index;
    controller().present(space());
    settle();
    pastQuiet();
}

AppDelegate& AppTest::launch() {
    make();
    delegate->applicationDidFinishLaunching();
    settle();
    return *delegate;
}

std::string AppTest::describeDeck() {
    std::ostringstream text;
    text << deck();
    return text.str();
}

bool AppTest::isParked(WindowNumber window) {
    const Rect frame = frameOf(window);
    // The screen is 1440 wide, so a parked window has at most 2 points left in view: it starts at
    // 1438 or beyond, or ends at 2 or before.
    return frame.minX() >= 1438 || frame.maxX() <= 2;
}

std::vector<WindowNumber> AppTest::currentWindows() {
    return deck().cards.at(static_cast<std::size_t>(deck().current)).windows;
}

} // namespace vesk
