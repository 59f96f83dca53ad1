// Writes through the script inside a headless KWin: a move, a move and resize, a card switch of
// four windows (two placed back and focused, two parked) through the seam with every write
// confirmed, parked off screen and by minimizing; the switch beside its floor (the same writes
// as one script call answered by its ack alone) in alternating rounds; KWin's own desktop
// switch.
#include "kwin/kwin_session.h"
#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/script_channel.h"
#include "platform/sim/sim_dispatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <benchmark/benchmark.h>

namespace vesk {
namespace {

using kwin::KWinWindowSystem;
using test::KWinSession;

// Qt keeps references to argc and argv for as long as the application object lives, so both are
// static. The object is created on the first call and stays for the whole process; later
// benchmarks find it through instance() and share it.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_kwin_switch";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);
    }
}

/// KWin with four windows of two cards, on cards' frames.
struct Desk {
    std::unique_ptr<KWinSession> session = std::make_unique<KWinSession>();
    // The order matters: `appIds`, `frames` and the numbers looked up from them are parallel, and
    // card c owns entries c * 2 and c * 2 + 1. Card 1 is therefore b1 and b2, with frames[2] and
    // frames[3].
    std::vector<std::string> appIds{"vesk.bench.a1", "vesk.bench.a2", "vesk.bench.b1",
                                    "vesk.bench.b2"};
    std::vector<Rect> frames{Rect(0, 0, 720, 900), Rect(720, 0, 720, 900), Rect(0, 0, 720, 900),
                             Rect(720, 0, 720, 900)};

    // Returns once the clients are launched, without waiting for their windows; numbers() does
    // that waiting. On false the benchmark is already marked as skipped, so the caller only has to
    // return.
    bool start(benchmark::State& state) {
        if (!session->ready()) {
            state.SkipWithError(session->error().c_str());
            return false;
        }
        for (const std::string& id : appIds) {
            session->qtClient(id, id, 500, 400);
        }
        return true;
    }
};

// Returns null after marking the benchmark as skipped. The system works on `dispatch` and on the
// session's directories, so callers declare both before it and they are destroyed after it.
std::unique_ptr<KWinWindowSystem> startSystem(KWinSession& session, sim::SimDispatch& dispatch,
                                              kwin::ParkStyle style, benchmark::State& state) {
    auto system = std::make_unique<KWinWindowSystem>(
        dispatch, kwin::KWinOptions{session.directory() / "vesk_bridge.js",
                                    session.runtime() / "vesk" / "kwin-parked.json", style});
    system->setTimeout(2.0);
    std::string error;
    if (!system->start(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return system;
}

// Polls the window list until each id has a window. The result follows the order of `ids`, not the
// order KWin lists the windows in, and 0 marks an id not seen yet. Numbers found in one pass are
// kept for the next.
std::vector<WindowNumber> numbers(KWinWindowSystem& system, const std::vector<std::string>& ids) {
    std::vector<WindowNumber> result(ids.size(), 0);
    test::waitFor([&] {
        // A window list that could not be had counts as empty for this pass, so the polling simply
        // goes on.
        for (const WindowInfo& w : system.windows().value_or(std::vector<WindowInfo>{})) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (w.appId == ids[i]) {
                    result[i] = w.id;
                }
            }
        }
        return std::find(result.begin(), result.end(), 0) == result.end();
    });
    return result;
}

// True when no write ended in anything but `done`. Empty lists pass, and so does a transaction
// that asked for no focus.
bool allDone(const TransactionResult& r) {
    for (const auto& list : {r.placements, r.parks}) {
        for (const WriteResult& w : list) {
            if (w.outcome != WriteOutcome::done) {
                return false;
            }
        }
    }
    return !r.focus || r.focus->outcome == WriteOutcome::done;
}

/// Card `shown` placed and focused, the other card parked.
Transaction cardSwitch(const std::vector<WindowNumber>& w, const Desk& desk, int shown) {
    Transaction t;
    // `shown` has to be 0 or 1. For 1, w[2] and w[3] are placed at frames[2] and frames[3], w[0]
    // and w[1] are parked, and w[2] gets the focus.
    const int hidden = 1 - shown;
    for (int i = 0; i < 2; ++i) {
        t.placements.push_back({w[shown * 2 + i], desk.frames[shown * 2 + i]});
        // The card frames together cover 1440 x 900, so this point is one short of their far
        // corner on both axes.
        t.parks.push_back({w[hidden * 2 + i], Point{1439, 899}});
    }
    t.focus = w[shown * 2];
    return t;
}

// Times one confirmed write to a single window per iteration: a move for argument 0, a move with a
// new width for argument 1.
void BM_KWinMove(benchmark::State& state) {
    ensureApplication();
    Desk desk;
    sim::SimDispatch dispatch;
    if (!desk.start(state)) {
        return;
    }
    auto system = startSystem(*desk.session, dispatch, kwin::ParkStyle::offScreen, state);
    if (!system) {
        return;
    }
    const auto w = numbers(*system, desk.appIds);
    const bool resize = state.range(0) != 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        Transaction t;
        // Alternates between 40 on odd rounds and 0 on even ones, so that consecutive rounds ask
        // for different frames: x goes 140, 100, 140, and with `resize` the width goes 640, 600,
        // 640.
        const double d = (round % 2) * 40;
        t.placements.push_back(
            {w[0], Rect(100 + d, 100 + d, 600 + (resize ? d : 0), 400), true, resize});
        if (!allDone(system->apply(t))) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("a move was not confirmed");
            return;
        }
    }
    // Work left on the simulated queue runs here, after the loop, so it does not count in the
    // time.
    dispatch.runUntilIdle();
}
// Wall time, because the work is done in KWin's process while this thread waits, and CPU time
// would miss it. The fixed iteration count also spares the trial runs the library would otherwise
// make to find one, each of which would start a new KWin.
BENCHMARK(BM_KWinMove)
    ->ArgName("resize")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_KWinCardSwitch(benchmark::State& state) {
    ensureApplication();
    Desk desk;
    sim::SimDispatch dispatch;
    if (!desk.start(state)) {
        return;
    }
    const auto style = state.range(0) == 0 ? kwin::ParkStyle::offScreen : kwin::ParkStyle::minimize;
    auto system = startSystem(*desk.session, dispatch, style, state);
    if (!system) {
        return;
    }
    const auto w = numbers(*system, desk.appIds);
    // Every window at its card frame once (the sizes stay), card 0 shown.
    Transaction first;
    for (std::size_t i = 0; i < w.size(); ++i) {
        first.placements.push_back({w[i], desk.frames[i]});
    }
    system->apply(first);
    system->apply(cardSwitch(w, desk, 0));
    // Matches the card shown just above, so the first timed switch goes to card 1 and each
    // iteration changes cards.
    int shown = 0;
    for (auto _ : state) {
        shown = 1 - shown;
        if (!allDone(system->apply(cardSwitch(w, desk, shown)))) {
            state.SkipWithError("a switch was not confirmed");
            return;
        }
    }
    // After the loop, so that neither this nor the queued work is part of the measured switches.
    system->unparkMarked();
    dispatch.runUntilIdle();
}
BENCHMARK(BM_KWinCardSwitch)
    ->ArgName("minimize")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// Vesk's switch and the floor in alternating rounds on the same windows (one run's load for
/// both): the floor is the same writes as one call of a second copy of the script, under a
/// bus name of its own, answered by its ack alone. The time is Vesk's switch; `floor_ms` and
/// `ratio` beside it.
void BM_KWinCardSwitchVsFloor(benchmark::State& state) {
    ensureApplication();
    Desk desk;
    sim::SimDispatch dispatch;
    if (!desk.start(state)) {
        return;
    }
    auto system = startSystem(*desk.session, dispatch, kwin::ParkStyle::offScreen, state);
    if (!system) {
        return;
    }
    const auto w = numbers(*system, desk.appIds);

    // Guards `ids` and `acks`, which the channel's callback fills and floorCall reads. floorCall
    // blocks this thread while it waits, so events must arrive on another. All of these are
    // declared before the channel and so outlive its callback.
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, std::string> ids; // app id → KWin's id
    std::set<std::uint64_t> acks;
    const kwin::ChannelNames names{"com.halvorin.vesk.KWinBridgeFloor", "vesk-bridge-floor"};
    kwin::ScriptChannel channel(
        [&](const std::string& json) {
            std::lock_guard hold(lock);
            for (const kwin::ScriptEvent& e : kwin::decodeEvents(json)) {
                if (e.kind == kwin::ScriptEvent::Kind::ack) {
                    acks.insert(e.seq);
                }
                for (const kwin::ScriptWindow& win : e.windows) {
                    ids[win.desktopFile] = win.id;
                }
            }
            // Sent for any event, whether or not it brought something new; the waits check their
            // own condition again.
            changed.notify_all();
        },
        names);
    std::string script(kwin::bridgeScript());
    const std::string service = kwin::bridgeService;
    // The search resumes behind the inserted name. If the new name contains the old one, starting
    // again at the same place would match it forever.
    for (std::size_t at = script.find(service); at != std::string::npos;
         at = script.find(service, at + names.service.size())) {
        script.replace(at, service.size(), names.service);
    }
    const auto file = desk.session->directory() / "vesk_bridge_floor.js";
    {
        // The scope closes the stream, so the whole script is on disk before the channel opens it
        // by path.
        std::ofstream out(file);
        out << script;
    }
    std::string error;
    if (!channel.open(file.string(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t seq = 0;
    // Sends one card switch as a single batch and waits for its ack. False means that the script
    // did not report all four windows within 10 seconds, or did not answer within 2.
    auto floorCall = [&](int shown) {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(10), [&] {
                return std::all_of(desk.appIds.begin(), desk.appIds.end(),
                                   [&](const std::string& a) { return ids.contains(a); });
            })) {
            return false;
        }
        // The same order as in cardSwitch: places, focus, parks. For `shown` 1 that is b1 and b2
        // placed, b1 focused, a1 and a2 parked.
        std::vector<kwin::ScriptOp> ops;
        const int hidden = 1 - shown;
        for (int i = 0; i < 2; ++i) {
            kwin::ScriptOp place;
            place.kind = kwin::ScriptOp::Kind::place;
            place.id = ids[desk.appIds[shown * 2 + i]];
            place.frame = desk.frames[shown * 2 + i];
            ops.push_back(place);
        }
        kwin::ScriptOp focus;
        focus.kind = kwin::ScriptOp::Kind::focus;
        focus.id = ids[desk.appIds[shown * 2]];
        ops.push_back(focus);
        for (int i = 0; i < 2; ++i) {
            kwin::ScriptOp park;
            park.kind = kwin::ScriptOp::Kind::park;
            park.id = ids[desk.appIds[hidden * 2 + i]];
            // A 720 x 900 window put here ends at x = -5280 and y = -5100, well clear of the card
            // frames.
            park.hiddenAt = Point{-6000, -6000};
            ops.push_back(park);
        }
        // Each batch has its own number, so an ack of an earlier round cannot end this wait. Acks
        // are kept in a set, so one that is recorded before the wait looks is still found.
        const std::uint64_t mine = ++seq;
        channel.send(kwin::encodeBatches({{mine, ops}}));
        return changed.wait_for(hold, std::chrono::seconds(2), [&] { return acks.contains(mine); });
    };

    Transaction first;
    for (std::size_t i = 0; i < w.size(); ++i) {
        first.placements.push_back({w[i], desk.frames[i]});
    }
    system->apply(first);
    using Clock = std::chrono::steady_clock;
    double floorTotal = 0;
    double veskTotal = 0;
    // Vesk always goes to card 0 and the floor always to card 1. Each thus undoes the other's
    // switch, and from the second round on both sides have all four windows to move.
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!allDone(system->apply(cardSwitch(w, desk, 0)))) {
            state.SkipWithError("a switch was not confirmed");
            return;
        }
        const auto middle = Clock::now();
        if (!floorCall(1)) {
            state.SkipWithError("the floor's call was not answered");
            return;
        }
        const double vesk = std::chrono::duration<double>(middle - start).count();
        veskTotal += vesk;
        floorTotal += std::chrono::duration<double>(Clock::now() - middle).count();
        // In seconds, as manual timing expects, and without the floor's share of the round.
        state.SetIterationTime(vesk);
    }
    // The total in milliseconds, which kAvgIterations divides by the iterations: 0.5 s over 100
    // rounds is reported as 5.
    state.counters["floor_ms"] =
        benchmark::Counter(floorTotal * 1000, benchmark::Counter::kAvgIterations);
    // Both totals cover the same rounds, so their quotient is also the ratio of the means. Above
    // 1, Vesk's switch takes longer than the floor.
    state.counters["ratio"] = benchmark::Counter(floorTotal > 0 ? veskTotal / floorTotal : 0);
    system->unparkMarked();
    dispatch.runUntilIdle();
}
BENCHMARK(BM_KWinCardSwitchVsFloor)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// KWin's own virtual-desktop switch with two windows on each desktop, asked over D-Bus and
/// seen through the script's report, as Vesk's switch is.
void BM_KWinDesktopSwitch(benchmark::State& state) {
    ensureApplication();
    KWinSession session({.desktops = 2});
    if (!session.ready()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    sim::SimDispatch dispatch;
    auto system = startSystem(session, dispatch, kwin::ParkStyle::offScreen, state);
    if (!system) {
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("bench-desktops"));
    // Asks for a desktop and returns true once the system reports a different one than before.
    // `desktop` must not be the current one: nothing would change, and the wait would run its 2
    // seconds and return false.
    auto switchTo = [&](int desktop) {
        // Read ahead of the call, so that a change reported while the call is still under way is
        // not missed.
        const std::string before = system->currentDesktop();
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
            QStringLiteral("setCurrentDesktop"));
        call.setArguments({desktop});
        bus.call(call);
        // Spun, not slept: the wait's own granularity would be the measurement.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (system->currentDesktop() == before) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
        }
        return true;
    };
    session.qtClient("d1a", "vesk.bench.d1a", 500, 400);
    session.qtClient("d1b", "vesk.bench.d1b", 500, 400);
    // Only the waiting matters here. Both windows must be up before the switch, or they could open
    // on the second desktop.
    numbers(*system, {"vesk.bench.d1a", "vesk.bench.d1b"});
    switchTo(2);
    session.qtClient("d2a", "vesk.bench.d2a", 500, 400);
    session.qtClient("d2b", "vesk.bench.d2b", 500, 400);
    numbers(*system, {"vesk.bench.d2a", "vesk.bench.d2b"});
    int desktop = 2;
    for (auto _ : state) {
        // Flips between 2 and 1, starting from the second desktop, which the setup switched to.
        desktop = 3 - desktop;
        if (!switchTo(desktop)) {
            state.SkipWithError("the desktop did not change");
            return;
        }
    }
    // Qt holds a named connection in its own registry, so letting `bus` go out of scope would not
    // close it.
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-desktops"));
}
BENCHMARK(BM_KWinDesktopSwitch)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesk
