// The shared desktop of the engine tests.
#include "engine_fixture.h"

#include "support/controller_probe.h"

#include <algorithm>

namespace vesk {

// Sets up a simulated desktop with a screen, three applications and a pointer position, but no
// controller. A test opens its windows first and then calls start(), since the helpers that read
// or replace the deck dereference the controller. Calls that change the desktop through the
// controller end by settling, so the frames and recorded writes read afterwards are final.
EngineTest::EngineTest() {
    screen =
        sim.desktop().addScreen(sim::SimScreen{.frame = {0, 0, 1440, 900}, .name = "Built-in"});
    editor = launch("com.example.editor", 101);
    browser = launch("com.example.browser", 102);
    terminal = launch("com.example.terminal", 103);
    sim.desktop().setPointer({700, 450});
}

EngineTest::~EngineTest() {
    // The controller goes while the simulator and the temporary directory still exist.
    controller.reset();
}

ProcessId EngineTest::launch(const std::string& bundle, ProcessId pid) {
    return sim.desktop().addApp(sim::SimApp::ordinary(bundle, pid));
}

WindowNumber EngineTest::open(ProcessId app, const std::string& title, Rect frame) {
    const WindowNumber window = openInBackground(app, title, frame);
    sim.desktop().focus(window);
    return window;
}

WindowNumber EngineTest::openInBackground(ProcessId app, const std::string& title, Rect frame) {
    sim::SimWindow window;
    window.owner = app;
    window.title = title;
    window.frame = frame;
    return sim.desktop().addWindow(window);
}

void EngineTest::start() {
    controller = std::make_unique<Controller>(platform(), GroupStore(groupsFile()));
    controller->start();
    settle();
}

void EngineTest::quit() {
    controller->save();
    controller->restoreAll();
    // Lets the restoring work run while the controller still exists.
    settle();
    controller.reset();
    settle();
}

void EngineTest::settle() {
    sim.settle();
}

void EngineTest::wait(double seconds) {
    sim.advance(seconds);
    sim.settle();
}

void EngineTest::useDeck(std::vector<Card> cards, int current) {
    Deck& stored = ControllerProbe(*controller).decks[space()];
    // Both fields are set before present(), which shows the deck; current is a zero-based index
    // into cards.
    stored.cards = std::move(cards);
    stored.current = current;
    controller->present(space());
    settle();
    pastQuiet();
}

void EngineTest::clearDesktop() {
    // Destroyed before the windows close, so no controller reacts to the closings or writes the
    // file again.
    controller.reset();
    for (const WindowNumber w : sim.desktop().stacking()) {
        sim.desktop().closeWindow(w);
    }
    std::filesystem::remove(groupsFile());
    settle();
}

SpaceId EngineTest::space() {
    return controller->windows().activeSpace();
}

const Deck& EngineTest::deck() {
    return controller->decks().at(space());
}

std::string EngineTest::describeDeck() {
    std::ostringstream text;
    text << deck();
    return text.str();
}

std::vector<Rect> EngineTest::expectedFrames(const Card& card, Spacing spacing) {
    // Measured from the usable area, not the whole screen: a lone window with 8-point spacing gets
    // {8, 25 + 8, 1440 - 16, 875 - 16}.
    return frames(card, usable, spacing);
}

Rect EngineTest::frameOf(WindowNumber window) {
    return sim.desktop().frame(window);
}

bool EngineTest::isParked(WindowNumber window) {
    const Rect frame = frameOf(window);
    // At most two points remain at a side of the 1440-wide screen: minX 1439 counts as parked,
    // minX 200 with maxX 900 does not.
    return frame.minX() >= 1438 || frame.maxX() <= 2;
}

std::vector<sim::SimWrite> EngineTest::writes() {
    std::vector<sim::SimWrite> result;
    for (const sim::SimWrite& write : sim.windowSystem().writes()) {
        if (write.context == "com.halvorin.vesk.ax") {
            result.push_back(write);
        }
    }
    return result;
}

std::vector<WindowNumber> EngineTest::movedWindows() {
    std::vector<WindowNumber> moved;
    for (const sim::SimWrite& write : writes()) {
        // Focus writes move nothing, and each window is listed once, in order of its first write:
        // 7, 9, 7 gives 7, 9.
        if (write.kind != sim::SimWrite::Kind::focus &&
            std::find(moved.begin(), moved.end(), write.window) == moved.end()) {
            moved.push_back(write.window);
        }
    }
    return moved;
}

} // namespace vesk
