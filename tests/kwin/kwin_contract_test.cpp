// The window-system seam on a real headless KWin: snapshot, events, transactions answered per
// window, parks, and the park marks that outlive the process.
#include "kwin/kwin_session.h"
#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/kwin_unpark.h"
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

#include <gtest/gtest.h>

namespace vesk {
namespace {

using kwin::KWinOptions;
using kwin::KWinWindowSystem;
using test::KWinSession;
using test::waitFor;

// Seconds to wait for an answer from KWin. It is short because the stall test waits it out in
// full; tests that need more set their own.
constexpr double timeout = 1.0;

// Qt allows one application object per process and keeps a reference to argc and argv for its
// whole life, so all three are static and the object is made only when there is none yet.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "kwin_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's globals outlive the tests
    }
}

class KWinContract : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        // SetUp runs after the constructors of derived fixtures, so sessionOptions_ already holds
        // their choice when the session starts.
        session_ = std::make_unique<KWinSession>(sessionOptions_);
        if (session_->unavailable()) {
            // Skipping here leaves out the test body but not TearDown, which then resets a null
            // system_.
            GTEST_SKIP() << session_->error();
        }
        ASSERT_TRUE(session_->ready()) << session_->error();
    }

    void TearDown() override {
        // The window system ends first, while the KWin it talks to is still running.
        system_.reset();
        session_.reset();
    }

    // The paths depend only on the session, so instances started one after another in a test share
    // the script file and the park marks. The session must exist before this is called.
    KWinOptions options() const {
        return {session_->directory() / "vesk_bridge.js",
                session_->runtime() / "vesk" / "kwin-parked.json", kwin::ParkStyle::offScreen};
    }

    /// A started window system of its own (a second one stands for a later instance).
    std::unique_ptr<KWinWindowSystem> startSystem() {
        // A failed start is recorded without ending the test, and the system is returned all the
        // same; tests that cannot go on without it check HasFailure.
        auto system = std::make_unique<KWinWindowSystem>(dispatch_, options());
        system->setTimeout(timeout);
        std::string error;
        EXPECT_TRUE(system->start(error)) << error;
        return system;
    }

    /// Waits for a window of the app id; absent when none comes.
    std::optional<WindowInfo> waitForApp(KWinWindowSystem& system, const std::string& appId) {
        std::optional<WindowInfo> found;
        waitFor(
            [&] {
                // A list that cannot be read counts as empty, so a moment without an answer only
                // means that the wait goes on.
                for (const WindowInfo& w : system.windows().value_or(std::vector<WindowInfo>{})) {
                    if (w.appId == appId) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            test::clientStart);
        // The list is read once more for the message, so that a window which came under another
        // app id shows up in the failure.
        if (!found) {
            std::string seen;
            for (const WindowInfo& w : system.windows().value_or(std::vector<WindowInfo>{})) {
                seen += " [" + w.appId + " \"" + w.title + "\"]";
            }
            ADD_FAILURE() << "no window of " << appId << " within " << test::clientStart.count()
                          << " s; KWin lists" << (seen.empty() ? " none" : seen) << "\n"
                          << session_->logTails();
        }
        return found;
    }

    // Events reach the callback through the dispatcher, so it is run first. The recorded list is
    // handed over and left empty; calling this and dropping the result clears whatever came
    // before.
    std::vector<WindowEvent> deliveredEvents() {
        dispatch_.runUntilIdle();
        return std::exchange(events_, {});
    }

    // The callback writes to this fixture, so the subscription must be kept for as long as events
    // are wanted and dropped before the fixture goes. The tests hold it in a local variable.
    Subscription record(KWinWindowSystem& system) {
        return system.onEvent([this](const WindowEvent& e) { events_.push_back(e); });
    }

    /// Waits until an event of the kind for the window has been delivered.
    bool waitForEvent(WindowEvent::Kind kind, WindowNumber window) {
        // Recorded events are kept, so one that arrived before the call counts too and waits need
        // not follow the order of arrival. Events taken out by deliveredEvents are no longer seen.
        return waitFor([&] {
            dispatch_.runUntilIdle();
            return std::any_of(events_.begin(), events_.end(), [&](const WindowEvent& e) {
                return e.kind == kind && e.window == window;
            });
        });
    }

    /// What the session starts with: set by a fixture's constructor.
    KWinSession::Options sessionOptions_;
    // Declared before system_, which is built on it, so that it is destroyed after it.
    sim::SimDispatch dispatch_;
    std::unique_ptr<KWinSession> session_;
    std::unique_ptr<KWinWindowSystem> system_;
    std::vector<WindowEvent> events_;
};

TEST_F(KWinContract, SnapshotListsEveryClientWithItsFacts) {
    auto& one = session_->qtClient("First window", "vesk.test.one", 400, 300);
    auto& two = session_->qtClient("Second window", "vesk.test.two", 500, 320);
    auto& terminal = session_->terminal();
    system_ = startSystem();
    ASSERT_TRUE(system_->isTrusted(false));

    auto a = waitForApp(*system_, "vesk.test.one");
    auto b = waitForApp(*system_, "vesk.test.two");
    auto t = waitForApp(*system_, "org.freedesktop.weston.wayland-terminal");
    ASSERT_TRUE(a && b && t);
    EXPECT_EQ(a->pid, one.pid());
    EXPECT_EQ(b->pid, two.pid());
    EXPECT_EQ(t->pid, terminal.pid());
    EXPECT_EQ(a->title, "First window");
    EXPECT_EQ(a->kind, WindowKind::normal);
    EXPECT_FALSE(a->parked);
    // The outer frame: the client's size and KWin's decoration.
    EXPECT_GE(a->frame.width, 400);
    EXPECT_GE(a->frame.height, 300);
    EXPECT_NE(a->id, b->id);
    // Looking a window up by its number must give the same facts as the list does.
    EXPECT_EQ(system_->window(a->id), *a);
    EXPECT_FALSE(system_->window(987654));
    // A window can be listed before it is activated, so the active window is waited for rather
    // than read once.
    ASSERT_TRUE(waitFor([&] { return system_->activeWindow().has_value(); }));

    // KWin starts its pointer in the middle of the output.
    auto pointer = system_->pointer();
    ASSERT_TRUE(pointer);
    EXPECT_TRUE(Rect(0, 0, 1440, 900).contains(*pointer));

    // The session has one output and one desktop here, so there is one display with one space,
    // that space is the active one, and display index 1 has no id.
    kwin::KWinSpaces spaces(*system_);
    auto displays = spaces.displays();
    ASSERT_TRUE(displays);
    ASSERT_EQ(displays->size(), 1U);
    EXPECT_EQ(displays->front().current, spaces.activeSpace());
    EXPECT_EQ(displays->front().spaces.size(), 1U);
    EXPECT_EQ(spaces.displayId(0), displays->front().displayId);
    EXPECT_FALSE(spaces.displayId(1));
}

TEST_F(KWinContract, EventsFollowWhatHappensInKWin) {
    system_ = startSystem();
    // Subscribed before the client starts, so that its appearance cannot be missed.
    Subscription subscription = record(*system_);
    auto& client = session_->qtClient("Watched", "vesk.test.watched", 400, 300);
    auto w = waitForApp(*system_, "vesk.test.watched");
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitForEvent(WindowEvent::Kind::appeared, w->id));
    // No other client runs in this session, so the first recorded event is this window's
    // appearance.
    EXPECT_EQ(events_.front().pid, client.pid());
    // KWin activates a new window before it reports it.
    EXPECT_TRUE(waitForEvent(WindowEvent::Kind::activated, w->id));
    EXPECT_EQ(system_->activeWindow(), w->id);

    client.tell("title Renamed");
    ASSERT_TRUE(waitForEvent(WindowEvent::Kind::titleChanged, w->id));
    // The lookup needs no wait: by the time the event is delivered the new title is already in the
    // window's facts.
    EXPECT_EQ(system_->window(w->id)->title, "Renamed");

    Transaction t;
    // Both origin and size change, so this one placement has to give a moved and a resized event.
    t.placements.push_back({w->id, Rect(100, 80, 600, 400)});
    system_->apply(t);
    EXPECT_TRUE(waitForEvent(WindowEvent::Kind::moved, w->id));
    EXPECT_TRUE(waitForEvent(WindowEvent::Kind::resized, w->id));

    client.tell("quit");
    ASSERT_TRUE(waitForEvent(WindowEvent::Kind::closed, w->id));
    auto closed = std::find_if(events_.begin(), events_.end(), [](const WindowEvent& e) {
        return e.kind == WindowEvent::Kind::closed;
    });
    // The window is no longer listed and its client has quit, yet the event must still say whose
    // window it was.
    EXPECT_EQ(closed->pid, client.pid());
    EXPECT_FALSE(system_->window(w->id));

    // Nothing arrives once the subscription is gone.
    subscription.cancel();
    // Empties the record of what came before the cancel, so that the last check sees later
    // arrivals only.
    deliveredEvents();
    session_->qtClient("Unwatched", "vesk.test.unwatched", 300, 200);
    // The window must really have come up; otherwise an empty record would prove nothing.
    ASSERT_TRUE(waitForApp(*system_, "vesk.test.unwatched"));
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(KWinContract, TransactionIsAnsweredPerWindow) {
    session_->qtClient("A", "vesk.test.a", 400, 300);
    session_->qtClient("B", "vesk.test.b", 400, 300);
    session_->terminal();
    system_ = startSystem();
    auto a = waitForApp(*system_, "vesk.test.a");
    auto b = waitForApp(*system_, "vesk.test.b");
    auto c = waitForApp(*system_, "org.freedesktop.weston.wayland-terminal");
    ASSERT_TRUE(a && b && c);

    // One transaction mixes an ordinary placement, a move alone, a number no window has, a focus
    // and a park. Answers keep the order of the requests, so placements[2] in the result speaks of
    // window 424242.
    Transaction t;
    t.placements.push_back({a->id, Rect(20, 30, 700, 500)});
    t.placements.push_back({b->id, Rect(720, 30, 1, 1), true, false}); // a move alone
    t.placements.push_back({424242, Rect(0, 0, 100, 100)});
    t.focus = a->id;
    // The last point of the 1440 by 900 output, counted from 0.
    t.parks.push_back({c->id, Point{1439, 899}});
    const TransactionResult result = system_->apply(t);

    ASSERT_EQ(result.placements.size(), 3U);
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::done) << result.placements[0].reason;
    EXPECT_EQ(result.placements[0].frame, Rect(20, 30, 700, 500));
    EXPECT_EQ(result.placements[1].outcome, WriteOutcome::done) << result.placements[1].reason;
    // The 1 by 1 size in the request has no effect because its resize flag is false; the window
    // keeps the size it had and takes the new origin.
    EXPECT_EQ(result.placements[1].frame, Rect(Point{720, 30}, b->frame.size()));
    // The unknown number fails on its own; the placements beside it, the focus and the park still
    // go through.
    EXPECT_EQ(result.placements[2].outcome, WriteOutcome::gone);
    ASSERT_TRUE(result.focus);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::done) << result.focus->reason;
    ASSERT_EQ(result.parks.size(), 1U);
    EXPECT_EQ(result.parks[0].outcome, WriteOutcome::done) << result.parks[0].reason;
    EXPECT_EQ(result.parks[0].method, ParkMethod::corner);

    // KWin's own view, as its events told it.
    EXPECT_EQ(system_->window(a->id)->frame, Rect(20, 30, 700, 500));
    EXPECT_EQ(system_->window(b->id)->frame, Rect(Point{720, 30}, b->frame.size()));
    EXPECT_EQ(system_->activeWindow(), a->id);
    auto parked = system_->window(c->id);
    EXPECT_TRUE(parked->parked);
    // KWin holds the window off screen, but it is described at the corner asked for, with its own
    // size.
    EXPECT_EQ(parked->frame, Rect(Point{1439, 899}, c->frame.size()));
    auto listed = system_->windows();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(std::any_of(listed->begin(), listed->end(),
                            [&](const WindowInfo& w) { return w.id == c->id && w.parked; }));
    // Front to back: the focused window was raised.
    EXPECT_EQ(listed->front().id, a->id);
}

TEST_F(KWinContract, ParkedWindowIsNeverOnScreenAndReturnsToItsFrame) {
    session_->qtClient("Parked", "vesk.test.parked", 400, 300);
    system_ = startSystem();
    auto w = waitForApp(*system_, "vesk.test.parked");
    ASSERT_TRUE(w);
    Transaction place;
    place.placements.push_back({w->id, Rect(300, 200, 640, 420)});
    ASSERT_EQ(system_->apply(place).placements[0].outcome, WriteOutcome::done);
    // Recording begins after the first placement, and events still queued from it are dropped
    // next, so the counts below cover only the park and the return.
    Subscription subscription = record(*system_);
    deliveredEvents();

    Transaction park;
    park.parks.push_back({w->id, Point{1439, 899}});
    ASSERT_EQ(system_->apply(park).parks[0].outcome, WriteOutcome::done);
    const Rect card(300, 200, 640, 420);
    // There is no separate call to bring a window back: an ordinary placement of a parked window
    // ends its park.
    ASSERT_EQ(system_->apply(place).placements[0].outcome, WriteOutcome::done);
    EXPECT_EQ(system_->window(w->id)->frame, card);
    EXPECT_FALSE(system_->window(w->id)->parked);

    // One jump out, one jump back: no frame in between, and never minimized (which would
    // animate on screen).
    const auto events = deliveredEvents();
    const auto count = [&](WindowEvent::Kind kind) {
        return std::count_if(events.begin(), events.end(), [&](const WindowEvent& e) {
            return e.window == w->id && e.kind == kind;
        });
    };
    EXPECT_EQ(count(WindowEvent::Kind::moved), 2);
    // The window is 640 by 420 before, during and after the park, so a resize here would mean an
    // intermediate frame.
    EXPECT_EQ(count(WindowEvent::Kind::resized), 0);
    EXPECT_EQ(count(WindowEvent::Kind::statesChanged), 0);
}

TEST_F(KWinContract, ParkMarksOutliveTheProcessAndBringWindowsBack) {
    session_->qtClient("Left hidden", "vesk.test.left", 400, 300);
    system_ = startSystem();
    auto w = waitForApp(*system_, "vesk.test.left");
    ASSERT_TRUE(w);
    Transaction place;
    place.placements.push_back({w->id, Rect(200, 150, 500, 350)});
    ASSERT_EQ(system_->apply(place).placements[0].outcome, WriteOutcome::done);
    Transaction park;
    park.parks.push_back({w->id, Point{1439, 899}});
    ASSERT_EQ(system_->apply(park).parks[0].outcome, WriteOutcome::done);
    // Parked again: the mark keeps the frame from before the first park.
    ASSERT_EQ(system_->apply(park).parks[0].outcome, WriteOutcome::done);
    EXPECT_TRUE(std::filesystem::exists(options().marksFile));

    // The instance ends without bringing it back, as a crash would; the next one (its script
    // loaded anew, the old one's poll dead) finds the window parked.
    system_.reset();
    system_ = startSystem();
    auto again = waitForApp(*system_, "vesk.test.left");
    ASSERT_TRUE(again);
    // The new instance did not park the window itself; it knows of the park from the marks file
    // the first one left.
    EXPECT_TRUE(again->parked);
    EXPECT_EQ(again->frame.origin(), (Point{1439, 899}));

    // The result counts the windows brought back. It is 1 although the window was parked twice,
    // since both parks share one mark.
    EXPECT_EQ(system_->unparkMarked(), 1);
    auto back = system_->window(again->id);
    // The frame from before the first park. Had the second park renewed the mark with the frame of
    // that moment, the window would come back to its hiding place.
    EXPECT_EQ(back->frame, Rect(200, 150, 500, 350));
    EXPECT_FALSE(back->parked);
    // The file goes away with its last mark, so the second call finds nothing to do and returns 0.
    EXPECT_FALSE(std::filesystem::exists(options().marksFile));
    EXPECT_EQ(system_->unparkMarked(), 0);
}

TEST_F(KWinContract, WindowsAKilledInstanceParkedComeBackWithUnpark) {
    session_->qtClient("Crash victim", "vesk.test.victim", 400, 300);
    const Rect card(250, 120, 520, 380);
    {
        // Held in a scope of its own, so that this instance has ended before the tool starts
        // another with the same script and marks.
        auto first = startSystem();
        auto w = waitForApp(*first, "vesk.test.victim");
        ASSERT_TRUE(w);
        Transaction place;
        place.placements.push_back({w->id, card});
        ASSERT_EQ(first->apply(place).placements[0].outcome, WriteOutcome::done);
    }
    // The park is made by a separate process because only that can be killed without its
    // destructors running; resetting a pointer in this process would still be an orderly end.
    auto& instance = session_->spawn({VESK_KWIN_PARK_TOOL, options().scriptFile.string(),
                                      options().marksFile.string(), "vesk.test.victim"});
    // The tool is killed only after it has reported the park; any earlier and there might be
    // nothing to bring back.
    ASSERT_TRUE(waitFor([&] {
        return session_->output(instance).find("parked 1") != std::string::npos;
    })) << session_->output(instance);
    instance.kill();

    std::string error;
    // Works from the script and the marks file alone, with no window system running in this
    // process, and returns how many windows it brought back.
    EXPECT_EQ(
        kwin::unparkLeftovers(dispatch_, options().scriptFile, options().marksFile, timeout, error),
        1)
        << error;
    EXPECT_FALSE(std::filesystem::exists(options().marksFile));
    // A fresh instance reads the frame, so the check rests on where KWin has the window and not on
    // what the recovery believed.
    system_ = startSystem();
    auto back = waitForApp(*system_, "vesk.test.victim");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame, card);
    EXPECT_FALSE(back->parked);
}

TEST_F(KWinContract, MaximizedWindowIsToldAndPlacedOutOfItsMaximizedState) {
    // Maximized before the script starts (its state read from its frame) and after.
    session_->qtClient("Big before", "vesk.test.before", 400, 300, 0, 0, true);
    // This instance only serves to wait until the client is maximized. It is dropped then, so that
    // the next one meets a window that was maximized before its script started.
    auto early = startSystem();
    auto before = waitForApp(*early, "vesk.test.before");
    ASSERT_TRUE(before);
    ASSERT_TRUE(waitFor([&] { return early->window(before->id)->states.maximized; }));
    early.reset();
    system_ = startSystem();
    Subscription subscription = record(*system_);
    // Looked up again, so that the number and the state used below come from the second instance.
    before = waitForApp(*system_, "vesk.test.before");
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->states.maximized);
    session_->qtClient("Big after", "vesk.test.after", 400, 300, 0, 0, true);
    auto after = waitForApp(*system_, "vesk.test.after");
    ASSERT_TRUE(after);
    // The window may be listed before it has been maximized, hence the wait.
    ASSERT_TRUE(waitFor([&] { return system_->window(after->id)->states.maximized; }));

    Transaction t;
    // Both targets are smaller than the output and lie side by side: the first ends at x = 510 and
    // the second begins at 520. Reaching them means leaving the maximized state.
    t.placements.push_back({before->id, Rect(10, 20, 500, 300)});
    t.placements.push_back({after->id, Rect(520, 20, 500, 300)});
    const TransactionResult result = system_->apply(t);
    for (const WriteResult& r : result.placements) {
        EXPECT_EQ(r.outcome, WriteOutcome::done) << r.reason;
    }
    EXPECT_EQ(system_->window(before->id)->frame, Rect(10, 20, 500, 300));
    EXPECT_EQ(system_->window(after->id)->frame, Rect(520, 20, 500, 300));
    // The state is waited for because its change may be reported after the placement has been
    // answered.
    EXPECT_TRUE(waitFor([&] { return !system_->window(after->id)->states.maximized; }));
    EXPECT_TRUE(waitForEvent(WindowEvent::Kind::statesChanged, after->id));
}

TEST_F(KWinContract, ScriptThatStopsPollingIsLoadedAgain) {
    session_->qtClient("Survivor", "vesk.test.survivor", 400, 300);
    system_ = startSystem();
    auto w = waitForApp(*system_, "vesk.test.survivor");
    ASSERT_TRUE(w);
    // Someone unloads the script (as a KWin reconfiguration or the user would).
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("test-scripting"));
    // The call goes straight to KWin's scripting service, so the window system is not told that
    // its script is about to vanish.
    QDBusMessage unload = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    unload.setArguments({QStringLiteral("vesk-bridge")});
    // True means that KWin had a script of this name. Without this check a renamed script would
    // stay loaded and the test would pass without testing anything.
    ASSERT_TRUE(bus.call(unload).arguments().value(0).toBool());

    // The next write finds no script; a later one finds it loaded again, the window known by
    // the same number.
    int round = 0;
    // Writes are repeated until one gets through. The target alternates between x = 110 and x =
    // 100, so a try asks for another place than the one before it, and 20 seconds leave room for
    // noticing the loss and loading the script.
    EXPECT_TRUE(waitFor(
        [&] {
            Transaction t;
            t.placements.push_back({w->id, Rect(100 + (++round % 2) * 10, 100, 400, 300)});
            return system_->apply(t).placements[0].outcome == WriteOutcome::done;
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(system_->window(w->id));
    // Qt keeps named connections for the whole process. Left open, this one would be handed to the
    // next caller using the name, although its session bus has ended.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-scripting"));
}

TEST_F(KWinContract, OwnWindowIsPlacedAboveTheOthersAndOutOfTheTaskBar) {
    system_ = startSystem();
    // Found by process and title the moment KWin reports it, though shown after the call.
    auto& stripClient = session_->qtClient("Strip", "vesk.test.strip", 300, 100);
    const std::optional<WindowNumber> found = system_->waitForWindow(stripClient.pid(), "Strip");
    session_->qtClient("Ordinary", "vesk.test.ordinary", 400, 300);
    auto strip = waitForApp(*system_, "vesk.test.strip");
    auto other = waitForApp(*system_, "vesk.test.ordinary");
    ASSERT_TRUE(strip && other);
    EXPECT_EQ(found, strip->id);
    EXPECT_FALSE(system_->waitForWindow(stripClient.pid(), "Ordinary")); // another's title
    // The strip fills the bottom of the output: 860 + 40 = 900, the full height.
    const WriteResult result = system_->placeOwnWindow(strip->id, Rect(0, 860, 1440, 40));
    EXPECT_EQ(result.outcome, WriteOutcome::done) << result.reason;
    EXPECT_EQ(result.frame, Rect(0, 860, 1440, 40));
    auto facts = system_->kwinFacts(strip->id);
    ASSERT_TRUE(facts);
    // The one call that placed the window also set these flags; nothing else in the test asks for
    // them.
    EXPECT_TRUE(facts->above);
    EXPECT_TRUE(facts->skipTaskbar);
    EXPECT_TRUE(facts->skipSwitcher);
    EXPECT_TRUE(facts->desktops.empty()); // on every desktop

    // Focusing another window leaves it in front.
    Transaction t;
    t.focus = other->id;
    ASSERT_EQ(system_->apply(t).focus->outcome, WriteOutcome::done);
    // A focused window is normally raised to the front, so the strip can only stay there because
    // it is kept above. The new order may be reported after the answer, hence the wait.
    ASSERT_TRUE(waitFor([&] { return system_->windows()->front().id == strip->id; }));
    EXPECT_EQ(system_->placeOwnWindow(424242, Rect(0, 0, 1, 1)).outcome, WriteOutcome::gone);
}

TEST_F(KWinContract, SizeTheApplicationRefusesIsAnsweredWithTheFrameItKept) {
    // The last two numbers are the smallest size the client accepts, 360 by 260. The placement
    // below asks for 120 by 90, less than both.
    session_->qtClient("Stubborn", "vesk.test.stubborn", 400, 300, 360, 260);
    system_ = startSystem();
    auto w = waitForApp(*system_, "vesk.test.stubborn");
    ASSERT_TRUE(w);
    Transaction t;
    t.placements.push_back({w->id, Rect(50, 60, 120, 90)});
    // Answered once the window stands at the frame its limits allow, not at the deadline.
    system_->setTimeout(20);
    // The deadline is 20 seconds and the bound 10, so an answer that came only when the deadline
    // ran out would fail here.
    const auto start = std::chrono::steady_clock::now();
    const WriteResult result = system_->apply(t).placements[0];
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result.outcome, WriteOutcome::refused);
    ASSERT_TRUE(result.frame);
    // Refusing the size does not hold back the move: the window stands at the origin asked for,
    // and only its size differs.
    EXPECT_EQ(result.frame->origin(), (Point{50, 60}));
    // The frame includes KWin's decoration, so it may be larger than the client's own minimum but
    // not smaller.
    EXPECT_GE(result.frame->width, 360);
    EXPECT_FALSE(result.reason.empty());
}

TEST_F(KWinContract, StalledKWinGivesNoAnswerWithinTheTimeout) {
    session_->qtClient("Waiting", "vesk.test.waiting", 400, 300);
    system_ = startSystem();
    auto w = waitForApp(*system_, "vesk.test.waiting");
    ASSERT_TRUE(w);
    // While paused, KWin takes nothing and answers nothing, so apply comes back only when its
    // timeout has run out.
    session_->pause(true);
    Transaction t;
    t.placements.push_back({w->id, Rect(10, 10, 300, 200)});
    t.focus = w->id;
    const TransactionResult result = system_->apply(t);
    // Resumed before the checks, so that a failed assertion cannot leave KWin paused while the
    // session is taken down.
    session_->pause(false);
    // Placement and focus are each marked as unanswered, so a caller can tell for every write that
    // its fate is unknown, which is not the same as refused.
    EXPECT_EQ(result.placements[0].outcome, WriteOutcome::noAnswer);
    EXPECT_NE(result.placements[0].reason.find("no answer"), std::string::npos);
    ASSERT_TRUE(result.focus);
    EXPECT_EQ(result.focus->outcome, WriteOutcome::noAnswer);
    // Stalled longer than the script's poll may be late: KWin keeps its script, which carries
    // on once KWin does.
    system_->setTimeout(3);
    session_->pause(true);
    // Serves as a question that has to wait out the longer timeout, which keeps KWin stalled for 3
    // seconds instead of 1.
    EXPECT_FALSE(system_->pointer());
    session_->pause(false);
    system_->setTimeout(timeout);
    // The batch KWin took late is carried out then; the next transaction is answered again.
    Transaction next;
    // The late batch puts the window at 10, 10. This frame differs from it, so the answer cannot
    // be owed to that earlier write.
    next.placements.push_back({w->id, Rect(40, 40, 300, 200)});
    EXPECT_EQ(system_->apply(next).placements[0].outcome, WriteOutcome::done);
}

TEST_F(KWinContract, AnOpTheScriptCannotCarryOutFailsAloneAndTheLoopGoesOn) {
    // The channel alone, so that the batch is raw: an op that throws inside the script (here a
    // move without a frame) fails alone, and neither the poll loop nor the events after it end.
    auto& client = session_->qtClient("Thrower", "vesk.test.thrower", 400, 300);
    // Guards the four containers below, which the channel's callback fills while the test waits on
    // them.
    std::mutex lock;
    std::condition_variable changed;
    std::string windowId;
    std::map<std::uint64_t, std::vector<kwin::OpResult>> acks;
    std::vector<std::string> titles;
    kwin::ScriptChannel channel([&](const std::string& json) {
        std::lock_guard hold(lock);
        for (const kwin::ScriptEvent& e : kwin::decodeEvents(json)) {
            if (e.kind == kwin::ScriptEvent::Kind::ack) {
                acks[e.seq] = e.results;
            } else if (e.kind == kwin::ScriptEvent::Kind::title) {
                titles.push_back(e.title);
            }
            // The client may be up before the script or after it. Its id then comes in the hello's
            // window list or in an added event, so both places are read.
            for (const kwin::ScriptWindow& w : e.windows) {
                if (w.desktopFile == "vesk.test.thrower") {
                    windowId = w.id;
                }
            }
            if (e.kind == kwin::ScriptEvent::Kind::added &&
                e.window.desktopFile == "vesk.test.thrower") {
                windowId = e.window.id;
            }
        }
        changed.notify_all();
    });
    {
        // The inner scope closes the stream, so the script is complete on disk before the channel
        // has KWin load it.
        std::ofstream file(options().scriptFile);
        file << kwin::bridgeScript();
    }
    std::string error;
    ASSERT_TRUE(channel.open(options().scriptFile.string(), error)) << error;
    // The condition is evaluated with the lock held, so it may read the shared containers directly
    // and must not take the lock itself.
    auto waitUntil = [&](const std::function<bool()>& condition,
                         std::chrono::seconds timeout = std::chrono::seconds(5)) {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, timeout, condition);
    };
    ASSERT_TRUE(waitUntil([&] { return !windowId.empty(); }, test::clientStart))
        << session_->logTails();

    // The first op asks for a move through m but has no f, which is what makes the script throw.
    // The ping behind it shows whether the rest of the batch is still carried out.
    channel.send(R"([{"seq":1,"ops":[{"o":"place","id":")" + windowId +
                 R"(","m":true},{"o":"ping"}]}])");
    ASSERT_TRUE(waitUntil([&] { return acks.contains(1); }));
    // The failed op keeps its entry, so results stay in step with ops: index 0 failed and index 1
    // succeeded.
    ASSERT_EQ(acks[1].size(), 2U);
    EXPECT_FALSE(acks[1][0].ok);
    EXPECT_TRUE(acks[1][1].ok);

    client.tell("title After the failure");
    EXPECT_TRUE(waitUntil([&] {
        return std::find(titles.begin(), titles.end(), "After the failure") != titles.end();
    }));
    // A second batch can only be acknowledged if the script came back for more after the one that
    // failed.
    channel.send(R"([{"seq":2,"ops":[{"o":"ping"}]}])");
    EXPECT_TRUE(waitUntil([&] { return acks.contains(2); }));
}

class KWinXwayland : public KWinContract {
protected:
    KWinXwayland() { sessionOptions_ = {.xwayland = true}; }
};

TEST_F(KWinXwayland, XClientIsListedPlacedFocusedAndParkedLikeANativeOne) {
    KWinSession& session = *session_;
    auto& xterm = session.xClient({"xterm", "-class", "VeskXterm", "-T", "X window"});
    session.qtClient("Native", "vesk.test.native", 400, 300);
    system_ = startSystem();
    // startSystem records a failed start without ending the test, so it is ended here before the
    // system is used.
    ASSERT_FALSE(HasFailure());
    KWinWindowSystem& system = *system_;
    std::optional<WindowInfo> x;
    std::optional<WindowInfo> native;
    // Both windows are gathered in one wait. What was found stays set between rounds, so they need
    // not appear in the same list.
    ASSERT_TRUE(waitFor([&] {
        for (const WindowInfo& w : system.windows().value_or(std::vector<WindowInfo>{})) {
            // KWin keeps an X window's class in lower case.
            if (w.appId == "veskxterm") {
                x = w;
            } else if (w.appId == "vesk.test.native") {
                native = w;
            }
        }
        return x && native;
    }));
    EXPECT_EQ(x->pid, xterm.pid());
    EXPECT_EQ(x->title, "X window");

    // X windows activate a few milliseconds after the request: answered once KWin reports it.
    // (xterm keeps its size to whole character cells, so it keeps its own here.)
    const Rect card(Point{30, 40}, x->frame.size());
    // The native window is focused first and the X one second, so each focus is a real change; the
    // X activation cannot pass because the window was active already.
    for (const WindowInfo* target : {&*native, &*x}) {
        Transaction t;
        // In the second round the window already stands at this frame, and a placement that
        // changes nothing must still be answered as done.
        t.placements.push_back({x->id, card});
        t.focus = target->id;
        const TransactionResult result = system.apply(t);
        EXPECT_EQ(result.placements[0].outcome, WriteOutcome::done) << result.placements[0].reason;
        EXPECT_EQ(result.placements[0].frame, card);
        ASSERT_TRUE(result.focus);
        EXPECT_EQ(result.focus->outcome, WriteOutcome::done) << result.focus->reason;
        // Read without a wait: an answer of done for the focus means that the active window is
        // already known here.
        EXPECT_EQ(system.activeWindow(), target->id);
    }
    Transaction park;
    park.parks.push_back({x->id, Point{1439, 899}});
    EXPECT_EQ(system.apply(park).parks[0].outcome, WriteOutcome::done);
    Transaction back;
    // The return from a park must work for an X window as well, at the very frame it had before.
    back.placements.push_back({x->id, card});
    EXPECT_EQ(system.apply(back).placements[0].outcome, WriteOutcome::done);
    EXPECT_EQ(system.window(x->id)->frame, card);
}

class KWinOutputs : public KWinContract {
protected:
    // With a second output, a place just outside the first may lie on the other, so hiding a
    // window has to take both into account.
    KWinOutputs() { sessionOptions_ = {.outputs = 2}; }
};

TEST_F(KWinOutputs, EveryOutputIsADisplayAndParksLeaveThemAll) {
    KWinSession& session = *session_;
    session.qtClient("Two screens", "vesk.test.screens", 400, 300);
    system_ = startSystem();
    ASSERT_FALSE(HasFailure());
    KWinWindowSystem& system = *system_;
    const auto screens = system.screens();
    ASSERT_EQ(screens.size(), 2U);
    // Different frames show that the outputs extend the desktop and do not mirror each other.
    EXPECT_NE(screens[0].frame, screens[1].frame);

    kwin::KWinSpaces spaces(system);
    auto displays = spaces.displays();
    ASSERT_TRUE(displays);
    ASSERT_EQ(displays->size(), 2U);
    EXPECT_NE((*displays)[0].displayId, (*displays)[1].displayId);
    EXPECT_EQ((*displays)[0].spaces, (*displays)[1].spaces); // KWin's desktops span outputs

    std::optional<WindowInfo> w;
    ASSERT_TRUE(waitFor([&] {
        for (const WindowInfo& info : system.windows().value_or(std::vector<WindowInfo>{})) {
            if (info.appId == "vesk.test.screens") {
                w = info;
            }
        }
        return w.has_value();
    }));
    // On the second output, then parked: off both.
    Transaction t;
    t.placements.push_back(
        {w->id, Rect(screens[1].frame.x + 100, screens[1].frame.y + 100, 500, 300)});
    ASSERT_EQ(system.apply(t).placements[0].outcome, WriteOutcome::done);
    Transaction park;
    // The last point inside the second output, found the same way as 1439, 899 for a single output
    // of 1440 by 900.
    park.parks.push_back({w->id, Point{screens[1].frame.maxX() - 1, screens[1].frame.maxY() - 1}});
    ASSERT_EQ(system.apply(park).parks[0].outcome, WriteOutcome::done);
    // Where KWin holds it (its mark), as opposed to where it is listed.
    const auto marks = kwin::ParkMarks(session.runtime() / "vesk" / "kwin-parked.json").read();
    ASSERT_EQ(marks.size(), 1U);
    // The mark holds only an origin; with the size placed above it gives the whole area the window
    // covers, which is what must miss the outputs.
    const Rect hidden(marks.begin()->second.hiddenAt, Size{500, 300});
    for (const auto& screen : screens) {
        // Checked against each output, since a place clear of the one the window was parked from
        // could still show on its neighbour.
        EXPECT_FALSE(hidden.intersects(screen.frame));
    }
    // Here the instance that parked the window brings it back itself, with no restart in between.
    EXPECT_EQ(system.unparkMarked(), 1);
    EXPECT_EQ(system.window(w->id)->frame,
              Rect(screens[1].frame.x + 100, screens[1].frame.y + 100, 500, 300));
}

class KWinDesktops : public KWinContract {
protected:
    KWinDesktops() { sessionOptions_ = {.desktops = 2}; }
};

TEST_F(KWinDesktops, SwitchingDesktopsIsReportedAndTheSnapshotKeepsToTheCurrentOne) {
    KWinSession& session = *session_;
    session.qtClient("On the first", "vesk.test.first", 400, 300);
    system_ = startSystem();
    ASSERT_FALSE(HasFailure());
    KWinWindowSystem& system = *system_;
    kwin::KWinSpaces spaces(system);
    // The list is read anew at each call, because what it holds depends on the current desktop.
    auto listed = [&](const std::string& appId) {
        auto all = system.windows().value_or(std::vector<WindowInfo>{});
        return std::any_of(all.begin(), all.end(),
                           [&](const WindowInfo& w) { return w.appId == appId; });
    };
    ASSERT_TRUE(waitFor([&] { return listed("vesk.test.first"); }));
    const SpaceId first = spaces.activeSpace();
    ASSERT_EQ(spaces.displays()->front().spaces.size(), 2U);
    int changes = 0;
    // Counts the reports. The callback runs only when the dispatcher does, which is why the waits
    // below run it before they look.
    Subscription subscription = system.onDesktopChanged([&] { ++changes; });

    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("test-desktops"));
    auto switchTo = [&](int desktop) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
            QStringLiteral("setCurrentDesktop"));
        // KWin counts desktops from 1 in this call, so 2 is the second of the two.
        call.setArguments({desktop});
        return bus.call(call).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(switchTo(2));
    ASSERT_TRUE(waitFor([&] {
        dispatch_.runUntilIdle();
        // Compared for equality, so a switch reported twice in one run of the dispatcher takes the
        // count past 1 and the wait fails.
        return changes == 1;
    }));
    const SpaceId second = spaces.activeSpace();
    EXPECT_NE(second, first);
    EXPECT_EQ(spaces.displays()->front().current, second);
    // The window is still open; it leaves the list because it stays behind on the first desktop.
    EXPECT_FALSE(listed("vesk.test.first"));
    // A new window opens on the current desktop, so this one belongs to the second and must be
    // missing after the switch back.
    session.qtClient("On the second", "vesk.test.second", 400, 300);
    ASSERT_TRUE(waitFor([&] { return listed("vesk.test.second"); }));

    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(waitFor([&] {
        dispatch_.runUntilIdle();
        return changes == 2;
    }));
    // Coming back gives the same space id as before, so an id can be remembered across switches.
    EXPECT_EQ(spaces.activeSpace(), first);
    EXPECT_TRUE(listed("vesk.test.first"));
    EXPECT_FALSE(listed("vesk.test.second"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-desktops"));
}

TEST(KWinBackend, StartWithoutKWinSaysWhy) {
    ensureApplication();
    // mkdtemp writes the name it chose over the six X characters, so this has to be a writable
    // array and not a literal.
    char pattern[] = "/tmp/vesk-nokwin-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // getenv returns null for a variable that is not set, and a std::string cannot be built from
    // null, hence the check.
    const std::string previous = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr
                                     ? std::getenv("DBUS_SESSION_BUS_ADDRESS")
                                     : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + pattern + "/none").c_str(),
             1);
    sim::SimDispatch dispatch;
    KWinWindowSystem system(
        dispatch,
        {std::filesystem::path(pattern) / "vesk_bridge.js", {}, kwin::ParkStyle::offScreen});
    system.setTimeout(0.2);
    std::string error;
    EXPECT_FALSE(system.start(error));
    EXPECT_NE(error.find("session bus"), std::string::npos) << error;
    EXPECT_FALSE(system.isTrusted(false));
    // After a failed start the object can still be asked: the list is absent rather than empty,
    // which tells "unknown" apart from "no windows".
    EXPECT_FALSE(system.windows());
    // The answer is gone and not noAnswer: a system that never started knows no windows, so number
    // 1 is not one of them.
    EXPECT_EQ(system.apply({{{1, Rect(0, 0, 10, 10)}}, {}, {}}).placements[0].outcome,
              WriteOutcome::gone);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace vesk
