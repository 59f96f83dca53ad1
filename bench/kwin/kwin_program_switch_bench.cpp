// The built `vesk` switching cards on a headless KWin, timed as a user sees it: from the URL
// handed over its socket (as the X11 peer rows do) until KWin reports every frame, park and the
// focus of the other card, through an observer script of the tests. Beside it, the floor timed
// the same way: one call of a script of its own carrying out the same frames, parks and focus.
// And KWin's own virtual-desktop switch, from the bus call until KWin reports the new desktop.
#include "kwin/kwin_observer.h"
#include "kwin/kwin_session.h"
#include "linux/program_run.h"
#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/kwin_window_system.h"
#include "platform/kwin/script_channel.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"
#include "platform/linux/instance/url_socket.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kwin::ScriptWindow;
using test::KWinSession;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_kwin_program_switch";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);
    }
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// A switch comes to a KWin at rest: every script polling again, every report sent.
/// Rounds of one side before the other's turn.
constexpr int blockRounds = 20;

void quiet() {
    std::this_thread::sleep_for(30ms);
}

/// One card shown as KWin has it: its windows' frames, the active one, where the others are
/// parked.
struct CardState {
    std::map<std::string, Rect> shown;
    std::map<std::string, Point> parked;
    std::string active;
};

class Bench {
public:
    explicit Bench(benchmark::State& state)
        : state_(state) {}

    bool start(KWinSession::Options options, const std::vector<std::string>& titles) {
        ensureApplication();
        session_ = std::make_unique<KWinSession>(options);
        if (!session_->ready()) {
            return fail(session_->error());
        }
        std::string error;
        observer_.emplace(session_->directory(), error);
        if (!error.empty()) {
            return fail(error);
        }
        return spawn(titles);
    }

    /// Starts the given clients and waits for their windows.
    bool spawn(const std::vector<std::string>& titles) {
        for (const std::string& title : titles) {
            clients_.push_back(session_->qtClient(title, "vesk.bench." + title, 500, 340).pid());
        }
        if (!observer_->waitUntil(
                [&](const auto& all, const auto&) { return ours(all).size() == clients_.size(); },
                test::clientStart)) {
            return fail("the clients' windows did not come");
        }
        screen_ = observer_->screen();
        return true;
    }

    bool fail(const std::string& why) {
        state_.SkipWithError(why.c_str());
        return false;
    }

    std::vector<ScriptWindow> ours(const std::vector<ScriptWindow>& all) const {
        std::vector<ScriptWindow> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const ScriptWindow& w) {
            return std::find(clients_.begin(), clients_.end(), w.pid) != clients_.end();
        });
        return out;
    }

    std::set<std::string> shownIds(const std::vector<ScriptWindow>& all) const {
        std::set<std::string> ids;
        for (const ScriptWindow& w : ours(all)) {
            if (overlaps(w.frame, screen_) && !w.states.minimized) {
                ids.insert(w.id);
            }
        }
        return ids;
    }

    /// Waits until `count` windows show, other than `notThese`, and nothing has moved for a
    /// while: the card as it stands.
    std::optional<CardState> settled(std::size_t count, const std::set<std::string>& notThese) {
        if (!observer_->waitUntil(
                [&](const auto& all, const auto&) {
                    const auto ids = shownIds(all);
                    return ids.size() == count && ids != notThese;
                },
                10s)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(500ms);
        CardState card;
        const auto all = observer_->windows();
        const auto ids = shownIds(all);
        for (const ScriptWindow& w : ours(all)) {
            if (ids.contains(w.id)) {
                card.shown[w.id] = w.frame;
            } else {
                card.parked[w.id] = Point{w.frame.x, w.frame.y};
            }
        }
        card.active = observer_->active().value_or("");
        if (card.shown.size() != count || !card.shown.contains(card.active)) {
            return std::nullopt;
        }
        return card;
    }

    /// Waits until KWin has the card as recorded: every frame, every park, the focus.
    bool reached(const CardState& card) {
        return observer_->waitUntil(
            [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>& active) {
                if (active != card.active) {
                    return false;
                }
                for (const ScriptWindow& w : ours(all)) {
                    const auto frame = card.shown.find(w.id);
                    if (frame != card.shown.end() ? w.frame != frame->second || w.states.minimized
                                                  : overlaps(w.frame, screen_)) {
                        return false;
                    }
                }
                return true;
            },
            5s);
    }

    benchmark::State& state_;
    std::unique_ptr<KWinSession> session_;
    std::optional<test::KWinObserver> observer_;
    std::vector<pid_t> clients_;
    Rect screen_;
};

/// A second copy of the program's script under a bus name of its own, driven directly.
class FloorScript {
public:
    bool open(const std::filesystem::path& directory, std::string& error) {
        std::string script(kwin::bridgeScript());
        const std::string service = kwin::bridgeService;
        for (std::size_t at = script.find(service); at != std::string::npos;
             at = script.find(service, at + names_.service.size())) {
            script.replace(at, service.size(), names_.service);
        }
        const auto file = directory / "vesk_bridge_floor.js";
        std::ofstream(file) << script;
        return channel_.open(file.string(), error);
    }

    /// The card's frames, its focus and the other windows' parks, in one batch.
    void apply(const CardState& card) {
        std::vector<kwin::ScriptOp> ops;
        for (const auto& [id, frame] : card.shown) {
            kwin::ScriptOp place;
            place.kind = kwin::ScriptOp::Kind::place;
            place.id = id;
            place.frame = frame;
            ops.push_back(place);
        }
        kwin::ScriptOp focus;
        focus.kind = kwin::ScriptOp::Kind::focus;
        focus.id = card.active;
        ops.push_back(focus);
        for (const auto& [id, at] : card.parked) {
            kwin::ScriptOp park;
            park.kind = kwin::ScriptOp::Kind::park;
            park.id = id;
            park.hiddenAt = at;
            ops.push_back(park);
        }
        channel_.send(kwin::encodeBatches({{++seq_, ops}}));
    }

private:
    kwin::ChannelNames names_{"com.halvorin.vesk.KWinBridgeFloor", "vesk-bridge-floor"};
    kwin::ScriptChannel channel_{[](const std::string&) {}, names_};
    std::uint64_t seq_ = 0;
};

/// Vesk's switch between two cards of two windows, and the floor on the same windows between
/// the same two cards as Vesk shows them. The time is Vesk's; the medians and their ratio are
/// the counters.
void BM_VeskCommandSwitchVsFloor(benchmark::State& state) {
    Bench bench(state);
    if (!bench.start({}, {"a1", "a2", "b1", "b2"})) {
        return;
    }
    FloorScript floor;
    std::string error;
    if (!floor.open(bench.session_->directory(), error)) {
        bench.fail(error);
        return;
    }
    const test::EnvironmentChanges environment{{"QT_QPA_PLATFORM", std::nullopt},
                                               {"DISPLAY", std::nullopt}};
    auto vesk =
        std::make_unique<test::ProgramRun>(std::vector<std::string>{VESK_BINARY}, environment);
    const std::string socket =
        instance::instancePaths(
            instance::runtimeDirectory(std::getenv("XDG_RUNTIME_DIR"), getuid()).path,
            instance::waylandKey(bench.session_->socket()))
            .socket;
    if (!test::waitFor([&] { return std::filesystem::exists(socket); }, 30s)) {
        bench.fail("the program did not listen: " + vesk->err());
        return;
    }
    // Two cards of two: the first merged with the second, the third with the fourth.
    std::optional<CardState> first;
    std::optional<CardState> second;
    if (!bench.settled(1, {}) || !instance::sendUrl(socket, "vesk://merge") ||
        !(first = bench.settled(2, {})) || !instance::sendUrl(socket, "vesk://next") ||
        !bench.settled(1, {}) || !instance::sendUrl(socket, "vesk://merge") ||
        !(second = bench.settled(2, {}))) {
        bench.fail("the program did not make two cards of two: " + vesk->err());
        return;
    }
    // The first as the program shows it after a switch (the focus may differ from the merge's).
    std::set<std::string> secondIds;
    for (const auto& [id, frame] : second->shown) {
        secondIds.insert(id);
    }
    if (!instance::sendUrl(socket, "vesk://prev") || !(first = bench.settled(2, secondIds)) ||
        !instance::sendUrl(socket, "vesk://next") || !bench.reached(*second)) {
        bench.fail("the program's switch did not settle: " + vesk->err());
        return;
    }

    // Blocks of Vesk's rounds and the floor's in turn, so that both see the same load: the
    // floor needs the program gone (it would take the floor's writes for a user's), and the
    // program started again takes its deck back from the groups file.
    std::vector<double> veskTimes;
    std::vector<double> floorTimes;
    bool onSecond = true;
    auto floorBlock = [&] {
        vesk->signal(SIGTERM);
        vesk->wait(30s);
        // Where the program gave the windows back: where they go before it starts again, which
        // takes no window that is off every output for one of its cards.
        const auto homes = bench.settled(4, {});
        if (!homes) {
            return false;
        }
        floor.apply(onSecond ? *second : *first);
        if (!bench.reached(onSecond ? *second : *first)) {
            return false;
        }
        for (int round = 0; round < blockRounds; ++round) {
            quiet();
            const auto start = Clock::now();
            floor.apply(onSecond ? *first : *second);
            if (!bench.reached(onSecond ? *first : *second)) {
                return false;
            }
            floorTimes.push_back(msSince(start));
            onSecond = !onSecond;
        }
        floor.apply(*homes);
        return bench.reached(*homes);
    };
    for (auto _ : state) {
        if (!veskTimes.empty() && veskTimes.size() % blockRounds == 0) {
            if (!floorBlock()) {
                bench.fail("the floor's call did not reach its card");
                return;
            }
            std::filesystem::remove(socket);
            vesk = std::make_unique<test::ProgramRun>(std::vector<std::string>{VESK_BINARY},
                                                      environment);
            if (!test::waitFor([&] { return std::filesystem::exists(socket); }, 30s) ||
                !bench.settled(2, {})) {
                bench.fail("the program started again did not show a card of two: " + vesk->err());
                return;
            }
            onSecond = bench.reached(*second);
        }
        quiet();
        const auto start = Clock::now();
        if (!instance::sendUrl(socket, onSecond ? "vesk://prev" : "vesk://next") ||
            !bench.reached(onSecond ? *first : *second)) {
            bench.fail("a switch of the program did not reach its card: " + vesk->err());
            return;
        }
        veskTimes.push_back(msSince(start));
        state.SetIterationTime(veskTimes.back() / 1000);
        onSecond = !onSecond;
        vesk->err(); // drained, so that the program never blocks on its log
    }
    if (!floorBlock()) {
        bench.fail("the floor's call did not reach its card");
        return;
    }
    const double veskMedian = median(veskTimes);
    const double floorMedian = median(floorTimes);
    state.counters["vesk_median_ms"] = veskMedian;
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["ratio"] = floorMedian > 0 ? veskMedian / floorMedian : 0;
}
BENCHMARK(BM_VeskCommandSwitchVsFloor)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// KWin's own virtual-desktop switch with two windows on each desktop, from the bus call until
/// KWin reports the other desktop current.
void BM_KWinDesktopSwitchObserved(benchmark::State& state) {
    Bench bench(state);
    if (!bench.start({.desktops = 2}, {"d1a", "d1b"})) {
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("bench-desktops"));
    auto switchTo = [&](int desktop) {
        const std::string before = bench.observer_->desktop();
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
            QStringLiteral("setCurrentDesktop"));
        call.setArguments({desktop});
        bus.send(call);
        return bench.observer_->waitUntilDesktopIsNot(before, 2s);
    };
    if (!switchTo(2) || !bench.spawn({"d2a", "d2b"})) {
        bench.fail("no second desktop with windows");
        return;
    }
    std::vector<double> times;
    int desktop = 2;
    for (auto _ : state) {
        desktop = 3 - desktop;
        const auto start = Clock::now();
        if (!switchTo(desktop)) {
            bench.fail("the desktop did not change");
            return;
        }
        times.push_back(msSince(start));
        state.SetIterationTime(times.back() / 1000);
    }
    state.counters["median_ms"] = median(times);
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-desktops"));
}
BENCHMARK(BM_KWinDesktopSwitchObserved)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesk
