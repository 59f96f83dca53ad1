// Session, probe and backend set-up for the backend tests.
#include "linux/backend_fixture.h"

#include <algorithm>
#include <sstream>

#include <unistd.h>

namespace vesk::test {

// The order matters: the probe and the backend both take the display of the session started first,
// so a session that is not ready ends the set-up before either is made.
void BackendTest::SetUp() {
    ensureApplication();
    session = std::make_unique<XSession>(GetParam());
    ASSERT_TRUE(session->ready()) << session->error();
    probe = std::make_unique<XProbe>(session->display());
    // The process id gives test processes running side by side a defaults file each.
    defaultsPath = "/tmp/vesk-defaults-" + std::to_string(::getpid()) + ".json";
    backend = LinuxPlatform::open({session->display(), defaultsPath});
    ASSERT_NE(backend, nullptr);
}

void BackendTest::TearDown() {
    // Reverse of the set-up: both users of the display go before the session that provides it.
    backend.reset();
    probe.reset();
    session.reset();
    ::unlink(defaultsPath.c_str());
}

XSession::Client BackendTest::client(const std::vector<std::string>& arguments) {
    XSession::Client c = session->client(arguments);
    EXPECT_NE(c.window, 0u) << "test client did not start";
    bool unmapped = false;
    bool modal = false;
    for (const auto& a : arguments) {
        unmapped |= a == "--unmapped";
        modal |= a == "--modal";
    }
    // A client started with --unmapped would never meet this condition, so waiting for it could
    // only time out and fail the test.
    if (c.window != 0 && !unmapped) {
        EXPECT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(c.window); }))
            << "client window not mapped";
    }
    if (c.window != 0 && modal) {
        // Fluxbox rewrites _NET_WM_STATE while it takes a window on; the modal flag is back
        // once it is done.
        xcb_atom_t state = probe->atom("_NET_WM_STATE_MODAL");
        // Kept outside the lambda so that the failure message can show the states read last.
        std::vector<std::uint32_t> states;
        EXPECT_TRUE(waitUntil([&] {
            states = probe->cardinals(c.window, "_NET_WM_STATE");
            return std::find(states.begin(), states.end(), state) != states.end();
        })) << "no modal state among "
            << states.size() << " states (modal is " << state << ", first "
            << (states.empty() ? 0u : states.front()) << ")";
    }
    return c;
}

App BackendTest::app(const std::vector<std::string>& command) {
    App a;
    a.process = &session->spawn(command);
    pid_t pid = a.process->pid();
    // The window is stored only once it is managed and mapped. After a timeout the caller still
    // gets the App, with window 0, because EXPECT_TRUE records the failure without returning.
    bool up = waitUntil([&] {
        auto windows = probe->windowsOf(pid);
        if (windows.empty() || !probe->isManagedAndMapped(windows.front())) {
            return false;
        }
        a.window = windows.front();
        return true;
    });
    EXPECT_TRUE(up) << command.front() << " did not map a window ("
                    << (a.process->running() ? "still running" : "exited") << ")";
    return a;
}

void BackendTest::settleFocus(std::uint32_t window) {
    if (managed()) {
        // The result is dropped on purpose: a window that never gets the focus costs two seconds,
        // not a failure.
        waitUntil([&] { return probe->activeWindow() == window; }, std::chrono::seconds(2));
    }
}

std::optional<WindowInfo> BackendTest::listed(std::uint32_t window) {
    // A missing snapshot is read as an empty list, so it gives the same nullopt as an unlisted
    // window.
    for (const WindowInfo& info : windowSystem().windows().value_or(std::vector<WindowInfo>{})) {
        if (info.id == window) {
            return info;
        }
    }
    return std::nullopt;
}

WriteResult BackendTest::place(std::uint32_t window, const Rect& frame, bool move, bool resize) {
    Transaction t;
    t.placements.push_back(Placement{window, frame, move, resize});
    // The transaction holds a single placement, so the first answer is the one for this window.
    return windowSystem().apply(t).placements.front();
}

WriteResult BackendTest::park(std::uint32_t window, Point corner) {
    Transaction t;
    t.parks.push_back(Park{window, corner});
    return windowSystem().apply(t).parks.front();
}

WriteResult BackendTest::focus(std::uint32_t window) {
    Transaction t;
    t.focus = window;
    return *windowSystem().apply(t).focus;
}

std::string describe(const WriteResult& r) {
    // Indexed by the numeric value of the outcome, so the order must match WriteOutcome's
    // enumerators, and a new one needs its text here.
    static const char* const outcomes[] = {"done", "refused", "gone", "no answer"};
    std::ostringstream out;
    out << "window " << r.window << ": " << outcomes[static_cast<int>(r.outcome)];
    if (r.frame) {
        out << " at " << *r.frame;
    }
    if (r.outcome == WriteOutcome::done && r.method == ParkMethod::iconified) {
        out << " (iconified)";
    }
    if (!r.reason.empty()) {
        out << " (" << r.reason << ")";
    }
    return out.str();
}

std::string windowManagerName(const ::testing::TestParamInfo<XSession::WindowManager>& info) {
    // GoogleTest builds the test's name from this, so it must be unique per parameter and hold
    // only letters, digits and underscores.
    return nameOf(info.param);
}

} // namespace vesk::test
