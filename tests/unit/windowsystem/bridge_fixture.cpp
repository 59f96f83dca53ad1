// The simulated desktop of the window-system tests.
#include "unit/windowsystem/bridge_fixture.h"

#include <sstream>

namespace vesk {

// Builds the simulated desktop for the window-system tests and turns what was asked of it into
// text. Tests add screens, applications and windows through the helpers, which fill in defaults,
// let an optional tweak adjust them and hand the result to sim.desktop(). The WindowServer is made
// on the first server() call, and the transactions it asks for are recorded by the simulated
// window system. writes() and writesTo() read that record back as short phrases and check that
// each write came from the writer queue.
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << "Screen " << screen.frame << " #"
         << (screen.displayNumber ? std::to_string(*screen.displayNumber) : "-");
}

} // namespace vesk

namespace vesk::test {

std::string describe(const sim::SimWrite& write) {
    std::ostringstream out;
    switch (write.kind) {
    case sim::SimWrite::Kind::place:
        // A placement may carry only an origin or only a size, and the text names just the part
        // that was asked, so a test can tell a pure move from a full placement.
        if (write.move && write.resize) {
            out << "place " << write.frame;
        } else if (write.move) {
            out << "move " << write.frame.origin();
        } else {
            out << "size " << write.frame.size();
        }
        break;
    case sim::SimWrite::Kind::focus:
        out << "focus";
        break;
    case sim::SimWrite::Kind::park:
        out << "park " << write.frame.origin();
        break;
    }
    return out.str();
}

BridgeTest::BridgeTest() {
    primaryDisplay = addScreen(primaryFrame);
}

std::uint32_t BridgeTest::addScreen(const Rect& frame,
                                    const std::function<void(sim::SimScreen&)>& tweak) {
    sim::SimScreen screen;
    screen.frame = frame;
    // Runs after the frame is set, so a tweak can replace the frame as well as add to it.
    if (tweak) {
        tweak(screen);
    }
    return sim.desktop().addScreen(screen);
}

Screen BridgeTest::screenOf(std::uint32_t displayNumber) {
    // By frame: a screen may hide its display number from the seam.
    for (const sim::SimScreen& added : sim.desktop().screens()) {
        if (added.displayNumber != displayNumber) {
            continue;
        }
        for (const Screen& screen : sim.platform().screens.screens()) {
            // The frame is the only link between the two forms, so of two screens with equal
            // frames the first one listed is returned.
            if (screen.frame == added.frame) {
                return screen;
            }
        }
    }
    // Marks the test as failed but carries on, since an ASSERT cannot be used in a function that
    // returns a value; the caller gets an empty Screen.
    ADD_FAILURE() << "no screen " << displayNumber;
    return {};
}

BridgeTest::~BridgeTest() {
    // The server goes before the platform it was given.
    server_.reset();
}

WindowServer& BridgeTest::server() {
    // Read once: setting platform after the first call has no effect on the server already made.
    if (!server_) {
        server_ = std::make_unique<WindowServer>(platform ? *platform : sim.platform());
    }
    return *server_;
}

ProcessId BridgeTest::launch(const std::string& bundle, ActivationPolicy policy) {
    sim::SimApp app;
    app.pid = nextPid_++;
    if (!bundle.empty()) {
        app.applicationId = bundle;
    }
    app.activationPolicy = policy;
    // The pid serves as the image's number, so each launched application has an icon of its own.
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
    if (tweak) {
        tweak(window);
    }
    return sim.desktop().addWindow(window);
}

std::vector<std::string> BridgeTest::writes() {
    std::vector<std::string> result;
    for (const sim::SimWrite& write : sim.windowSystem().writes()) {
        // A write from another queue fails the test but is still listed, so the comparison in the
        // test stays complete.
        EXPECT_EQ(write.context, writerLabel) << describe(write) << " was asked off the writer";
        result.push_back(describe(write));
    }
    return result;
}

std::vector<std::string> BridgeTest::writesTo(WindowNumber window) {
    std::vector<std::string> result;
    for (const sim::SimWrite& write : sim.windowSystem().writes()) {
        if (write.window == window) {
            EXPECT_EQ(write.context, writerLabel) << describe(write) << " was asked off the writer";
            result.push_back(describe(write));
        }
    }
    return result;
}

void BridgeTest::forgetCalls() {
    sim.windowSystem().clearRecord();
    sim.log().clear();
}

std::vector<std::string> BridgeTest::windowLog() {
    return sim.log().messages(logcategory::windows);
}

} // namespace vesk::test
