// The simulated desktop of the window-system tests.
#include "unit/windowsystem/bridge_fixture.h"

#include <sstream>

namespace vesk {

// Sets up the simulated desktop for window-system tests and turns what happened on it into
// readable strings. Screens, applications and windows are filled with plain defaults, adjusted by
// the caller's tweak where one is taken, and handed to the simulator. The server under test is
// made only when first asked for, so a test arranges its desktop before that. Reading the writes
// back also checks that each came from the writer queue, and a screen without a display number
// prints as "-".
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << "Screen " << screen.frame << " #"
         << (screen.displayNumber ? std::to_string(*screen.displayNumber) : "-");
}

} // namespace vesk

namespace vesk::test {

// The value is tried as a point, a size and then a flag. A call that carries none of these, such
// as a raise, is its name alone.
std::string describe(const sim::AxCall& call) {
    std::ostringstream out;
    out << call.name;
    if (auto point = call.value.asPoint()) {
        out << " " << *point;
    } else if (auto size = call.value.asSize()) {
        out << " " << *size;
    } else if (auto flag = call.value.asBool()) {
        out << (*flag ? " true" : " false");
    }
    return out.str();
}

BridgeTest::BridgeTest() {
    // Runs before each test body, so the primary screen is the first one added.
    primaryDisplay = addScreen(primaryFrame);
}

std::uint32_t BridgeTest::addScreen(const Rect& frame,
                                    const std::function<void(sim::SimScreen&)>& tweak) {
    sim::SimScreen screen;
    screen.frame = frame;
    if (tweak) {
        tweak(screen);
    }
    return sim.desktop().addScreen(screen);
}

Screen BridgeTest::screenOf(std::uint32_t displayNumber) {
    // By frame: a screen may hide its display number from the seam.
    for (const sim::SimScreen& added : sim.desktop().screens()) {
        // The lookup takes two steps: the number finds the added screen, and that screen's frame
        // finds its counterpart in the platform. Two screens with equal frames could not be told
        // apart.
        if (added.displayNumber != displayNumber) {
            continue;
        }
        for (const Screen& screen : sim.platform().screens.screens()) {
            if (screen.frame == added.frame) {
                return screen;
            }
        }
    }
    // Fails the test but still returns, so the caller goes on with a default screen.
    ADD_FAILURE() << "no screen " << displayNumber;
    return {};
}

BridgeTest::~BridgeTest() {
    // The server goes before the platform it was given.
    server_.reset();
}

WindowServer& BridgeTest::server() {
    if (!server_) {
        // The choice is made once: setting platform after the first call has no effect on the
        // server already made.
        server_ = std::make_unique<WindowServer>(platform ? *platform : sim.platform());
    }
    return *server_;
}

ProcessId BridgeTest::launch(const std::string& bundle, ActivationPolicy policy) {
    sim::SimApp app;
    // The first application gets 501, the next 502; the icon below is made from the same number,
    // so each launched application has a different one.
    app.pid = nextPid_++;
    // An empty bundle stands for an application without an identifier, so the field is left unset
    // and not filled with an empty string.
    if (!bundle.empty()) {
        app.bundleIdentifier = bundle;
    }
    app.activationPolicy = policy;
    app.icon = Image{static_cast<std::uint64_t>(app.pid)};
    app.name = bundle;
    return sim.desktop().addApp(app);
}

WindowNumber BridgeTest::open(ProcessId pid, const Rect& frame,
                              const std::function<void(sim::SimWindow&)>& tweak) {
    sim::SimWindow window;
    window.owner = pid;
    window.frame = frame;
    window.title = "window";
    // Runs after the defaults are filled in, so a tweak can replace any of them, the owner and
    // frame included.
    if (tweak) {
        tweak(window);
    }
    return sim.desktop().addWindow(window);
}

std::vector<std::string> BridgeTest::writes() {
    std::vector<std::string> result;
    for (const sim::AxCall& call : sim.accessibility().writes()) {
        // A write from another queue is reported and still listed, so the caller's comparison
        // shows the complete sequence.
        EXPECT_EQ(call.context, writerLabel) << describe(call) << " was written off the writer";
        result.push_back(describe(call));
    }
    return result;
}

std::vector<std::string> BridgeTest::writesTo(WindowNumber window) {
    std::vector<std::string> result;
    for (const sim::AxCall& call : sim.accessibility().writes()) {
        // The id alone is not enough, as elements of another kind carry ids too.
        if (call.element.kind == Element::Kind::window && call.element.id == window) {
            EXPECT_EQ(call.context, writerLabel) << describe(call) << " was written off the writer";
            result.push_back(describe(call));
        }
    }
    return result;
}

void BridgeTest::forgetCalls() {
    // Writes cleared here before being read are never checked for the queue they came from, so
    // read them first where that matters.
    sim.accessibility().clearCalls();
    sim.log().clear();
}

std::vector<std::string> BridgeTest::windowLog() {
    return sim.log().messages(logcategory::windows);
}

} // namespace vesk::test
