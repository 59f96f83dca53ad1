// What the engine asks of the window server on every save and restore, on a real X server with
// many windows: their keys, their icons, and the window list with excluded applications.
#include "linux/qt_loop.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "platform/linux/linux_platform.h"
#include "windowsystem/window_server.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace vesk::test {
namespace {

/// count test clients, each an application of its own, on a private display with fluxbox.
class Crowd {
public:
    // Stops at the first failure with error_ set. server_ and backend_ may then be null, so
    // server() and session() may be called only once error() has been found empty.
    explicit Crowd(int count)
        : session_(XSession::WindowManager::fluxbox) {
        if (!session_.ready()) {
            error_ = session_.error();
            return;
        }
        XProbe probe(session_.display());
        std::vector<std::uint32_t> windows;
        for (int i = 0; i < count; ++i) {
            std::string name = "app" + std::to_string(i);
            // The offsets wrap to keep the windows near the top left: client 95 lands at x = 10 ×
            // 5 = 50 and y = 5 × 95 = 475. The name also serves as the window's class, which gives
            // each client an application of its own.
            auto c = session_.client(
                {"--geometry",
                 "300x200+" + std::to_string(10 * (i % 90)) + "+" + std::to_string(5 * (i % 100)),
                 "--class", name + "," + name, "--title", "Window " + name});
            if (c.window == 0) {
                error_ = "a client did not come up";
                return;
            }
            windows.push_back(c.window);
        }
        for (std::uint32_t window : windows) {
            if (!waitUntil([&] { return probe.isManagedAndMapped(window); })) {
                error_ = "a client was not mapped";
                return;
            }
        }
        backend_ = LinuxPlatform::open({session_.display(), "/tmp/vesk-bench-defaults.json"});
        if (!backend_) {
            error_ = "no backend";
            return;
        }
        server_ = std::make_unique<WindowServer>(backend_->platform());
        // The result of the wait is ignored on purpose: the list is read once more below, and its
        // size decides. A list that could not be had counts as empty.
        waitUntil([&] {
            spinPending();
            return server_->list().value_or(std::vector<WindowNumber>{}).size() == windows.size();
        });
        listed_ = server_->list().value_or(std::vector<WindowNumber>{});
        if (listed_.size() != windows.size()) {
            error_ = "the window server does not list every window";
        }
    }

    const std::string& error() const { return error_; }
    WindowServer& server() { return *server_; }
    x11::Session& session() { return backend_->session(); }
    const std::vector<WindowNumber>& listed() const { return listed_; }

private:
    // Members are destroyed in reverse order, so the window server goes before the backend whose
    // platform it was given, and the backend before the session whose display it opened. Keep this
    // order.
    XSession session_;
    std::unique_ptr<LinuxPlatform> backend_;
    std::unique_ptr<WindowServer> server_;
    std::vector<WindowNumber> listed_;
    std::string error_;
};

/// Runs lookup once per iteration and counts the replies it took from the server.
template <typename Lookup>
void measure(benchmark::State& state, Lookup lookup) {
    ensureApplication();
    // Built once, outside the timed loop, so starting the clients is not part of the figures.
    Crowd crowd(static_cast<int>(state.range(0)));
    if (!crowd.error().empty()) {
        state.SkipWithError(crowd.error().c_str());
        return;
    }
    std::uint64_t replies = 0;
    for (auto _ : state) {
        // The connection's counter runs on from the setup, so only the difference across the
        // lookup is added.
        std::uint64_t before = crowd.session().connection().replies();
        lookup(crowd);
        replies += crowd.session().connection().replies() - before;
    }
    // kAvgIterations divides the total by the number of iterations: 500 replies over 100
    // iterations show as 5.
    state.counters["replies"] =
        benchmark::Counter(static_cast<double>(replies), benchmark::Counter::kAvgIterations);
}

// Asks for the keys of all listed windows in one call. DoNotOptimize keeps the compiler from
// discarding a result nobody reads.
void Keys(benchmark::State& state) {
    measure(state, [](Crowd& crowd) {
        auto keys = crowd.server().keys(crowd.listed());
        benchmark::DoNotOptimize(keys);
    });
}

// The same shape as Keys with icons, so the two can be compared at equal window counts.
void Icons(benchmark::State& state) {
    measure(state, [](Crowd& crowd) {
        auto icons = crowd.server().icons(crowd.listed());
        benchmark::DoNotOptimize(icons);
    });
}

/// The window list alone, and with an excluded application: the difference is the filter.
void List(benchmark::State& state) {
    measure(state, [excluded = state.range(1) != 0](Crowd& crowd) {
        // Set only after the crowd is complete, because its constructor expects every window in
        // the list. "app0" is the class of the first client, so one window matches. The assignment
        // is timed in both variants.
        crowd.server().excludedApps =
            excluded ? std::unordered_set<std::string>{"app0"} : std::unordered_set<std::string>{};
        auto listed = crowd.server().list();
        benchmark::DoNotOptimize(listed);
    });
}

// The argument reaches measure() as range(0), the number of clients to start.
BENCHMARK(Keys)->ArgName("windows")->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Icons)->ArgName("windows")->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);
// The second argument is range(1), used as a switch: {24, 1} lists 24 windows with the filter on,
// {24, 0} the same number without it.
BENCHMARK(List)
    ->ArgNames({"windows", "excluded"})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesk::test
