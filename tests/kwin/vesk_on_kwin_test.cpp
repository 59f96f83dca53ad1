// The built `vesk` in a KDE Plasma Wayland session, on a real headless KWin: the backend it
// picks, its cards, URL commands, its own windows placed by KWin, and the windows it gives back
// when it ends in order or is killed.
#include "kwin/kwin_observer.h"
#include "kwin/kwin_session.h"
#include "linux/program_run.h"
#include "platform/kwin/config_entry.h"
#include "platform/linux/instance/display_key.h"
#include "platform/linux/instance/hand_off.h"
#include "platform/linux/instance/runtime_directory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;
using kwin::ScriptWindow;
using test::KWinSession;

/// How long the sanitized program may take to start, or to end in order.
constexpr auto programTime = 30s;

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 &&
           inner.maxX() <= outer.maxX() + 0.5 && inner.maxY() <= outer.maxY() + 0.5;
}

std::string describe(const std::vector<ScriptWindow>& windows) {
    std::ostringstream out;
    for (const ScriptWindow& w : windows) {
        out << "  \"" << w.title << "\" pid " << w.pid << " at " << w.frame.x << ", " << w.frame.y
            << " " << w.frame.width << "×" << w.frame.height
            << (w.states.minimized ? " minimized" : "") << (w.above ? " above" : "")
            << (w.skipTaskbar ? " no-task-bar" : "") << (w.skipSwitcher ? " no-switcher" : "")
            << "\n";
    }
    return out.str();
}

std::string metaBinding(const std::filesystem::path& kwinrc) {
    std::ifstream in(kwinrc);
    std::stringstream text;
    text << in.rdbuf();
    return kwin::configEntry(text.str(), "ModifierOnlyShortcuts", "Meta").value_or("");
}

void ensureApplication() {
    // The observer's channel is QtDBus.
    static int argc = 1;
    static char name[] = "kwin_vesk_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv); // kept to the end: Qt's globals outlive the tests
    }
}

class VeskOnKWin : public ::testing::Test {
protected:
    void start(KWinSession::Options options, const std::vector<std::string>& titles) {
        ensureApplication();
        session_.emplace(options);
        if (session_->unavailable()) {
            GTEST_SKIP() << session_->error();
        }
        ASSERT_TRUE(session_->ready()) << session_->error();
        std::string error;
        observer_.emplace(session_->directory(), error);
        ASSERT_EQ(error, "");
        for (const std::string& title : titles) {
            if (title.rfind("x ", 0) == 0) {
                const auto& child = session_->xClient({"xterm", "-T", title});
                clients_.push_back(child.pid());
            } else if (title == "Wayland Terminal") {
                // It draws only when KWin asks, which KWin never does off every output.
                clients_.push_back(session_->terminal().pid());
            } else {
                const auto& child = session_->qtClient(title, "vesk.test." + title, 500, 340);
                clients_.push_back(child.pid());
            }
        }
        ASSERT_TRUE(observer_->waitUntil(
            [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>&) {
                return clientWindows(all).size() == titles.size();
            },
            test::clientStart))
            << describe(observer_->windows()) << session_->logTails();
        screen_ = observer_->screen();
        for (const ScriptWindow& w : clientWindows(observer_->windows())) {
            before_[w.id] = w.frame;
        }
    }

    /// The environment of every run of the program: the session's (the test process's), with
    /// Xwayland's display beside the Wayland socket as in Plasma.
    test::EnvironmentChanges environment() const {
        test::EnvironmentChanges changes{
            {"QT_QPA_PLATFORM", std::nullopt},
            {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" VESK_LSAN_SUPPRESSIONS}};
        if (!session_->xDisplay().empty()) {
            changes["DISPLAY"] = session_->xDisplay();
        } else {
            changes["DISPLAY"] = std::nullopt;
        }
        return changes;
    }

    test::ProgramRun& runVesk() {
        vesk_ = std::make_unique<test::ProgramRun>(std::vector<std::string>{VESK_BINARY},
                                                   environment());
        return *vesk_;
    }

    /// A `vesk` command to the running instance: its exit status.
    std::optional<int> command(const std::string& argument, std::string* err = nullptr) {
        return test::runToEnd({VESK_BINARY, argument}, environment(), programTime, nullptr, err);
    }

    /// The program's command socket's inode, while there is one.
    std::optional<ino_t> socketInode() const {
        const std::string path =
            instance::instancePaths(
                instance::runtimeDirectory(std::getenv("XDG_RUNTIME_DIR"), getuid()).path,
                instance::waylandKey(session_->socket()))
                .socket;
        struct stat facts {};
        return ::stat(path.c_str(), &facts) == 0 ? std::optional(facts.st_ino) : std::nullopt;
    }

    std::vector<ScriptWindow> clientWindows(const std::vector<ScriptWindow>& all) const {
        std::vector<ScriptWindow> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const ScriptWindow& w) {
            return std::find(clients_.begin(), clients_.end(), w.pid) != clients_.end();
        });
        return out;
    }

    /// The clients' windows that show on the output (parked ones are entirely off it).
    std::vector<ScriptWindow> shown(const std::vector<ScriptWindow>& all) const {
        std::vector<ScriptWindow> out;
        for (const ScriptWindow& w : clientWindows(all)) {
            if (overlaps(w.frame, screen_) && !w.states.minimized) {
                out.push_back(w);
            }
        }
        return out;
    }

    /// Waits until exactly `count` client windows show, the others parked; their titles then.
    std::vector<std::string>
    waitShown(std::size_t count, const std::vector<std::string>& notThese = {},
              const std::function<bool(const std::vector<ScriptWindow>&)>& placed = {}) {
        std::vector<std::string> titles;
        const bool settled = observer_->waitUntil(
            [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>&) {
                const auto on = shown(all);
                if (on.size() != count || (placed && !placed(on))) {
                    return false;
                }
                titles.clear();
                for (const ScriptWindow& w : on) {
                    titles.push_back(w.title);
                }
                std::sort(titles.begin(), titles.end());
                return notThese.empty() || titles != notThese;
            },
            programTime);
        EXPECT_TRUE(settled) << "expected " << count << " shown:\n"
                             << describe(observer_->windows()) << session_->logTails()
                             << (vesk_ ? vesk_->err() : "");
        return titles;
    }

    std::string activeTitle() {
        const auto active = observer_->active();
        for (const ScriptWindow& w : observer_->windows()) {
            if (active && w.id == *active) {
                return w.title;
            }
        }
        return "none";
    }

    /// Waits until the active window is the one titled title.
    bool waitActive(const std::string& title) {
        return observer_->waitUntil(
            [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>& active) {
                return std::any_of(all.begin(), all.end(), [&](const ScriptWindow& w) {
                    return active && w.id == *active && w.title == title;
                });
            },
            5s);
    }

    std::optional<KWinSession> session_;
    std::unique_ptr<test::ProgramRun> vesk_;
    std::optional<test::KWinObserver> observer_;
    std::vector<pid_t> clients_;
    Rect screen_;
    std::map<std::string, Rect> before_;
};

TEST_F(VeskOnKWin, CardsUrlCommandsOwnWindowsAndEveryWindowBackAfterSigterm) {
    start({.xwayland = true}, {"alpha", "beta", "Wayland Terminal", "x delta"});
    if (IsSkipped()) {
        return;
    }
    // Plasma's tray: the StatusNotifierWatcher on the session bus.
    auto& tray = session_->spawn({VESK_TEST_SNI_WATCHER, "--host"});
    ASSERT_TRUE(test::waitFor([&] {
        return session_->output(tray).find("ready") != std::string::npos;
    })) << session_->output(tray);
    test::ProgramRun* vesk = &runVesk();

    // Four cards of one window each: one on screen, filling most of the work area, focused.
    const auto filling = [&](const std::vector<ScriptWindow>& on) {
        return on[0].frame.width > screen_.width * 0.8;
    };
    const auto first = waitShown(1, {}, filling);
    ASSERT_EQ(first.size(), 1u);
    {
        const auto on = shown(observer_->windows());
        ASSERT_EQ(on.size(), 1u);
        EXPECT_GT(on[0].frame.width, screen_.width * 0.8) << describe(on);
        EXPECT_TRUE(inside(on[0].frame, screen_)) << describe(on);
        EXPECT_TRUE(waitActive(first[0])) << describe(observer_->windows());
    }
    // Every card in turn and back: each window comes back from its park at its card's frame
    // and takes the focus. (A second `vesk` in the session hands the command over.)
    std::vector<std::vector<std::string>> visited{first};
    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(command("vesk://next"), 0);
        visited.push_back(waitShown(1, visited.back(), filling));
        ASSERT_EQ(visited.back().size(), 1u);
        EXPECT_TRUE(waitActive(visited.back()[0])) << "the focus follows the card";
    }
    auto cards = visited;
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(std::unique(cards.begin(), cards.end()), cards.end()) << "four cards";
    for (int step = 2; step >= 0; --step) {
        ASSERT_EQ(command("vesk://prev"), 0);
        EXPECT_EQ(waitShown(1, visited[step + 1], filling), visited[step]) << vesk->err();
        EXPECT_TRUE(waitActive(visited[step][0]));
    }

    // Merged with the next card: two windows side by side, neither over the other.
    ASSERT_EQ(command("vesk://merge"), 0);
    const auto merged = waitShown(2, {}, [&](const std::vector<ScriptWindow>& on) {
        return !overlaps(on[0].frame, on[1].frame) && on[0].frame.width < screen_.width * 0.6 &&
               on[1].frame.width < screen_.width * 0.6;
    });
    {
        const auto on = shown(observer_->windows());
        ASSERT_EQ(on.size(), 2u) << describe(observer_->windows());
        EXPECT_FALSE(overlaps(on[0].frame, on[1].frame)) << describe(on);
        EXPECT_LT(on[0].frame.width, screen_.width * 0.6) << describe(on);
    }

    // The card moved down the deck and back: the strip flashes at the right edge, placed by
    // KWin's script, and takes the focus from nobody.
    std::string focused;
    for (const ScriptWindow& w : observer_->windows()) {
        if (w.id == observer_->active()) {
            focused = w.title;
        }
    }
    ASSERT_NE(focused, "");
    ASSERT_EQ(command("vesk://down"), 0);
    const pid_t program = vesk->pid();
    EXPECT_TRUE(observer_->waitUntil(
        [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>& active) {
            const bool strip = std::any_of(all.begin(), all.end(), [&](const ScriptWindow& w) {
                return w.pid == program && w.title.rfind("Vesk panel", 0) == 0 &&
                       w.frame.x > screen_.width / 2 && inside(w.frame, screen_);
            });
            const bool kept = std::any_of(all.begin(), all.end(), [&](const ScriptWindow& w) {
                return active && w.id == *active && w.title == focused;
            });
            return strip && kept;
        },
        programTime))
        << describe(observer_->windows()) << "active: " << activeTitle() << ", before: " << focused;
    ASSERT_EQ(command("vesk://up"), 0);

    // Control+Alt+L pressed on the keyboard (KWin's fake input), a hot key through KWin's
    // shortcut service: the card's next layout, the two windows stacked.
    ASSERT_TRUE(session_->press({"+29", "+56", "+38", "-38", "-56", "-29"}));
    EXPECT_EQ(waitShown(2, {},
                        [&](const std::vector<ScriptWindow>& on) {
                            return !overlaps(on[0].frame, on[1].frame) &&
                                   on[0].frame.width > screen_.width * 0.8 &&
                                   on[1].frame.width > screen_.width * 0.8;
                        }),
              merged);

    // The settings panel is the program's own window, placed by KWin's script at the top right
    // (KWin itself would centre it), and never a card.
    ASSERT_EQ(command("vesk://settings"), 0);
    EXPECT_TRUE(observer_->waitUntil(
        [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>&) {
            return std::any_of(all.begin(), all.end(), [&](const ScriptWindow& w) {
                return w.pid == program && w.title.rfind("Vesk settings", 0) == 0 &&
                       inside(w.frame, screen_) && w.frame.maxX() > screen_.width - 40 &&
                       w.frame.y < 40;
            });
        },
        programTime))
        << describe(observer_->windows()) << vesk->err();
    EXPECT_EQ(shown(observer_->windows()).size(), 2u) << "the panel took no card's place";

    // The status icon is an item of Plasma's tray. (A connection of this session's own: Qt
    // keeps its session bus for the process.)
    {
        const QString name = QStringLiteral("vesk-test-tray");
        QDBusConnection bus = QDBusConnection::connectToBus(
            QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), name);
        QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                               QStringLiteral("/StatusNotifierWatcher"),
                               QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
        EXPECT_EQ(watcher.property("RegisteredStatusNotifierItems").toStringList().size(), 1)
            << vesk->err();
        QDBusConnection::disconnectFromBus(name);
    }
    EXPECT_EQ(vesk->err().find("No system tray"), std::string::npos) << vesk->err();

    // Ended in order: status 0, every window on screen again, the groups saved.
    vesk->signal(SIGTERM);
    EXPECT_EQ(vesk->wait(programTime), 0) << vesk->err();
    const auto all = clientWindows(observer_->windows());
    EXPECT_EQ(shown(observer_->windows()).size(), 4u) << describe(all);
    for (const ScriptWindow& w : all) {
        EXPECT_TRUE(inside(w.frame, screen_)) << describe({w});
    }
    EXPECT_TRUE(std::filesystem::exists(session_->directory() / "state" / "vesk" / "groups.json"));
    EXPECT_EQ(metaBinding(session_->directory() / "config" / "kwinrc"), "")
        << "Meta's own binding given back";
    EXPECT_EQ(vesk->err().find("ERROR"), std::string::npos) << vesk->err();
}

TEST_F(VeskOnKWin, WindowsAKilledInstanceLeftParkedComeBackWithUnpark) {
    start({}, {"alpha", "beta", "gamma"});
    if (IsSkipped()) {
        return;
    }
    test::ProgramRun* vesk = &runVesk();
    ASSERT_EQ(waitShown(1).size(), 1u);
    const auto kwinrc = session_->directory() / "config" / "kwinrc";
    EXPECT_NE(metaBinding(kwinrc), "");

    vesk->signal(SIGKILL);
    EXPECT_EQ(vesk->wait(programTime), 128 + SIGKILL);
    // KWin keeps them where the dead instance put them.
    EXPECT_EQ(shown(observer_->windows()).size(), 1u) << describe(observer_->windows());

    std::string err;
    EXPECT_EQ(command("--unpark", &err), 0) << err;
    EXPECT_TRUE(observer_->waitUntil(
        [&](const std::vector<ScriptWindow>& all, const std::optional<std::string>&) {
            return shown(all).size() == 3;
        },
        10s))
        << describe(observer_->windows());
    // The parked ones at the frames they had before their parks.
    for (const ScriptWindow& w : clientWindows(observer_->windows())) {
        EXPECT_TRUE(inside(w.frame, screen_)) << describe({w});
    }
    std::size_t atTheirOwn = 0;
    for (const ScriptWindow& w : clientWindows(observer_->windows())) {
        const Rect& was = before_[w.id];
        atTheirOwn += w.frame == was ? 1 : 0;
    }
    EXPECT_EQ(atTheirOwn, 2u) << "the two parked at start came back where they were:\n"
                              << describe(observer_->windows());
    EXPECT_EQ(metaBinding(kwinrc), "") << "Meta's own binding given back";
}

/// The scripts KWin runs now: KWin puts each loaded script on the bus as an object "/N".
int loadedScripts() {
    const QString name = QStringLiteral("vesk-test-scripts");
    QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), name);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    QDBusConnection::disconnectFromBus(name);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return -1;
    }
    const QRegularExpression script(QStringLiteral("<node name=\"[0-9]+\"/>"));
    return static_cast<int>(reply.arguments().front().toString().count(script));
}

TEST_F(VeskOnKWin, LayoutSplitAndTheDeckBackAfterARestartOnTheSameKWin) {
    start({}, {"alpha", "beta", "gamma"});
    if (IsSkipped()) {
        return;
    }
    const auto sideBySide = [&](const std::vector<ScriptWindow>& on) {
        return !overlaps(on[0].frame, on[1].frame) && on[0].frame.width < screen_.width * 0.6 &&
               on[1].frame.width < screen_.width * 0.6 && inside(on[0].frame, screen_) &&
               inside(on[1].frame, screen_);
    };
    const auto stacked = [&](const std::vector<ScriptWindow>& on) {
        return !overlaps(on[0].frame, on[1].frame) && on[0].frame.width > screen_.width * 0.8 &&
               on[1].frame.width > screen_.width * 0.8 && inside(on[0].frame, screen_) &&
               inside(on[1].frame, screen_);
    };
    const auto filling = [&](const std::vector<ScriptWindow>& on) {
        return on[0].frame.width > screen_.width * 0.8 && inside(on[0].frame, screen_);
    };
    test::ProgramRun* vesk = &runVesk();
    const auto first = waitShown(1, {}, filling);
    ASSERT_EQ(first.size(), 1u);

    // Merged, then the card's next layout: side by side, then one over the other.
    ASSERT_EQ(command("vesk://merge"), 0);
    const auto merged = waitShown(2, {}, sideBySide);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_NE(std::find(merged.begin(), merged.end(), first[0]), merged.end());
    ASSERT_EQ(command("vesk://layout"), 0);
    EXPECT_EQ(waitShown(2, {}, stacked), merged) << vesk->err();

    // Split: a card of its own for each window, the current one filling the screen again.
    ASSERT_EQ(command("vesk://split"), 0);
    const auto single = waitShown(1, {}, filling);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NE(std::find(merged.begin(), merged.end(), single[0]), merged.end());
    // Merged again and stacked: the deck the restarts must bring back.
    ASSERT_EQ(command("vesk://merge"), 0);
    const auto again = waitShown(2, {}, sideBySide);
    ASSERT_EQ(again.size(), 2u);
    ASSERT_EQ(command("vesk://layout"), 0);
    ASSERT_EQ(waitShown(2, {}, stacked), again);
    EXPECT_EQ(loadedScripts(), 2) << "the program's script and the observer's";

    // Ended in order and started again while KWin keeps running: the script taken up again
    // (one copy, its poll alive), the merged card merged and stacked as it was.
    vesk->signal(SIGTERM);
    ASSERT_EQ(vesk->wait(programTime), 0) << vesk->err();
    EXPECT_EQ(waitShown(3).size(), 3u);
    EXPECT_EQ(loadedScripts(), 1) << "the program's script left with it";
    const auto keepsTheDeck = [&](const char* after) {
        // Started again and listening: a killed instance leaves the windows as they were and
        // its socket behind, which the new one binds anew.
        const auto stale = socketInode();
        vesk = &runVesk();
        ASSERT_TRUE(test::waitFor(
            [&] {
                const auto now = socketInode();
                return now && now != stale;
            },
            programTime))
            << after << "\n"
            << vesk->err();
        EXPECT_EQ(waitShown(2, {}, stacked), again) << after << "\n" << vesk->err();
        EXPECT_EQ(loadedScripts(), 2) << after << ": one script of the program's";
        ASSERT_EQ(command("vesk://next"), 0) << after;
        const auto other = waitShown(1, {}, filling);
        ASSERT_EQ(other.size(), 1u) << after;
        EXPECT_EQ(std::find(again.begin(), again.end(), other[0]), again.end()) << after;
        EXPECT_TRUE(waitActive(other[0])) << after;
        ASSERT_EQ(command("vesk://prev"), 0) << after;
        EXPECT_EQ(waitShown(2, {}, stacked), again) << after << "\n" << vesk->err();
    };
    keepsTheDeck("after SIGTERM");

    // Killed, its parks undone, and started again: the same deck from the groups file.
    vesk->signal(SIGKILL);
    EXPECT_EQ(vesk->wait(programTime), 128 + SIGKILL);
    std::string err;
    EXPECT_EQ(command("--unpark", &err), 0) << err;
    EXPECT_EQ(waitShown(3).size(), 3u);
    keepsTheDeck("after SIGKILL");

    // Killed and started again at once, as a service manager restarts it: the new instance
    // takes up the windows the dead one left parked.
    vesk->signal(SIGKILL);
    EXPECT_EQ(vesk->wait(programTime), 128 + SIGKILL);
    keepsTheDeck("after SIGKILL, started again without --unpark");

    vesk->signal(SIGTERM);
    EXPECT_EQ(vesk->wait(programTime), 0) << vesk->err();
    EXPECT_EQ(waitShown(3).size(), 3u);
    EXPECT_EQ(vesk->err().find("ERROR"), std::string::npos) << vesk->err();
}

} // namespace
} // namespace vesk
