// A card switch on a real X server: the time from queuing the placements, the focus and the parks
// of four windows to the server showing the result, read back.
#include "linux/qt_loop.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "platform/linux/linux_platform.h"
#include "windowsystem/window_server.h"

#include <array>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

namespace vesk::test {
namespace {

/// Four test clients on a private display, managed by one WindowServer.
class Desk {
public:
    explicit Desk(XSession::WindowManager wm)
        : session_(wm) {
        if (!session_.ready()) {
            error_ = session_.error();
            return;
        }
        XProbe probe(session_.display());
        for (int i = 0; i < 4; ++i) {
            auto c = session_.client({"--geometry", "500x400+" + std::to_string(60 + 40 * i) + "+" +
                                                        std::to_string(60 + 30 * i)});
            if (c.window == 0 || !waitUntil([&] { return probe.isManagedAndMapped(c.window); })) {
                error_ = "a client did not come up";
                return;
            }
            windows_[static_cast<std::size_t>(i)] = c.window;
        }
        backend_ = LinuxPlatform::open({session_.display(), "/tmp/vesk-bench-defaults.json"});
        if (!backend_) {
            error_ = "no backend";
            return;
        }
        server_ = std::make_unique<WindowServer>(backend_->platform());
        spinPending();
        if (server_->list().value_or(std::vector<WindowNumber>{}).size() != 4) {
            error_ = "the window server does not list the four windows";
        }
    }

    const std::string& error() const { return error_; }
    WindowServer& server() { return *server_; }
    x11::Session& session() { return backend_->session(); }
    WindowNumber window(std::size_t i) const { return windows_[i]; }

private:
    XSession session_;
    std::unique_ptr<LinuxPlatform> backend_;
    std::unique_ptr<WindowServer> server_;
    std::array<WindowNumber, 4> windows_{};
    std::string error_;
};

void CardSwitch(benchmark::State& state) {
    ensureApplication();
    Desk desk(state.range(0) != 0 ? XSession::WindowManager::fluxbox
                                  : XSession::WindowManager::none);
    if (!desk.error().empty()) {
        state.SkipWithError(desk.error().c_str());
        return;
    }
    // Two cards of two windows side by side; each switch shows one and parks the other.
    const Rect left(0, 0, 720, 880);
    const Rect right(720, 0, 720, 880);
    WindowServer& server = desk.server();
    std::size_t shown = 0;
    std::uint64_t waits = 0;
    std::uint64_t barriers = 0;
    std::uint64_t replies = 0;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        std::size_t a = shown * 2;
        std::size_t b = (1 - shown) * 2;
        std::uint64_t waitsBefore = desk.session().serverWaits();
        std::uint64_t barriersBefore = desk.session().sync().waits();
        std::uint64_t repliesBefore = desk.session().connection().replies();
        server.place(desk.window(a), left, std::nullopt, {.centered = true});
        server.place(desk.window(a + 1), right, std::nullopt, {.centered = true});
        server.focus(desk.window(a));
        server.park(desk.window(b));
        server.park(desk.window(b + 1));
        server.flush();
        // Applied means the server shows it: the placed frames read back.
        auto first = server.frame(desk.window(a));
        auto second = server.frame(desk.window(a + 1));
        waits += desk.session().serverWaits() - waitsBefore;
        barriers += desk.session().sync().waits() - barriersBefore;
        replies += desk.session().connection().replies() - repliesBefore;
        wrong += (first != left) + (second != right);
        state.PauseTiming();
        spinPending(); // the X events of the switch, outside the measurement
        shown = 1 - shown;
        state.ResumeTiming();
    }
    // Replies taken per switch, and the waits for the server among them: the pipelining.
    state.counters["replies"] =
        benchmark::Counter(static_cast<double>(replies), benchmark::Counter::kAvgIterations);
    state.counters["server_waits"] =
        benchmark::Counter(static_cast<double>(waits), benchmark::Counter::kAvgIterations);
    // Among the waits, those on the window manager (barriers) and for server time stamps.
    state.counters["wm_waits"] =
        benchmark::Counter(static_cast<double>(barriers), benchmark::Counter::kAvgIterations);
    state.counters["misplaced"] = static_cast<double>(wrong);
}

// For scale: one bare round trip to the same server, and one window-manager barrier.
void RoundTrip(benchmark::State& state) {
    ensureApplication();
    Desk desk(state.range(0) != 0 ? XSession::WindowManager::fluxbox
                                  : XSession::WindowManager::none);
    if (!desk.error().empty()) {
        state.SkipWithError(desk.error().c_str());
        return;
    }
    x11::Connection& connection = desk.session().connection();
    for (auto _ : state) {
        connection.sync(connection.deadline());
    }
}

void Barrier(benchmark::State& state) {
    ensureApplication();
    Desk desk(XSession::WindowManager::fluxbox);
    if (!desk.error().empty()) {
        state.SkipWithError(desk.error().c_str());
        return;
    }
    x11::WmSync& sync = desk.session().sync();
    x11::Connection& connection = desk.session().connection();
    for (auto _ : state) {
        sync.noteRequest();
        sync.settle(true, connection.deadline());
    }
}

BENCHMARK(RoundTrip)->ArgName("fluxbox")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Barrier)->Unit(benchmark::kMicrosecond);

BENCHMARK(CardSwitch)
    ->ArgName("fluxbox")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace
} // namespace vesk::test
