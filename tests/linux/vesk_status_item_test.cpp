// The built vesk under fluxbox on a session bus whose tray shows StatusNotifierItems: the
// program's item registers, says what it is, and the host's activation opens and closes the
// settings window at the top right; the item leaves with the program.
#include "linux/bus_probe.h"
#include "linux/program_run.h"
#include "linux/qt_loop.h"
#include "linux/session_bus.h"
#include "linux/shell_x_support.h"
#include "support/temp_directory.h"

#include <chrono>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

/// The program's settings window: a viewable top-level window bypassing the window manager,
/// 372 pixels wide.
std::optional<Rect> settingsWindow(XProbe& probe) {
    // The walk may reach windows at any depth, so the parent check keeps only direct children of
    // the root; a window whose geometry can't be read is passed over.
    const auto windows = windowsBelow(probe, probe.root(), [&](xcb_window_t w) {
        const auto frame = rootGeometry(probe, w);
        return parentOf(probe, w) == probe.root() && probe.viewable(w) &&
               probe.overrideRedirect(w) && frame && frame->width == 372;
    });
    // None and several both give nullopt, so the wait for the window to open ends only once a
    // single window matches.
    if (windows.size() != 1) {
        return std::nullopt;
    }
    return rootGeometry(probe, windows.front());
}

TEST(VeskStatusItem, TheProgramsItemOpensAndClosesTheSettingsWindowAtTheTopRight) {
    // Locals are destroyed in reverse order, so the program's run goes before its directories, its
    // bus and its X server.
    XSession x(XSession::WindowManager::fluxbox);
    ASSERT_TRUE(x.ready()) << x.error();
    SessionBus bus(x);
    ASSERT_TRUE(bus.ready()) << bus.error();
    // The watcher is up before the program starts, so the item has somewhere to register.
    ASSERT_NE(bus.startWatcher(true), nullptr) << bus.error();
    TempDirectory home;
    // The mode is set in a separate step because create_directory's permissions are subject to the
    // umask, while a runtime directory has to be its user's alone.
    std::filesystem::create_directory(home.path() / "run");
    ::chmod((home.path() / "run").c_str(), 0700);
    ProgramRun vesk({VESK_BINARY}, {{"DISPLAY", x.display()},
                                    {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                    {"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                                    {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                    {"XDG_STATE_HOME", (home.path() / "state").string()},
                                    {"QT_QPA_PLATFORM", std::nullopt},
                                    {"LSAN_OPTIONS",
                                     "print_suppressions=0:suppressions=" VESK_LSAN_SUPPRESSIONS}});

    BusProbe probe(bus.address());
    ASSERT_TRUE(probe.connected());
    QStringList items;
    // The predicate stores each answer in items, so after success the list holds exactly one entry
    // and front() is valid.
    ASSERT_TRUE(spinUntil([&] { return (items = probe.registeredItems()).size() == 1; }, 30s))
        << "the program's item never registered\n"
        << vesk.err();
    const ItemAddress item = itemAddress(items.front());
    const auto toolTip =
        probe.property(item.service, item.path, itemInterface, QStringLiteral("ToolTip"));
    ASSERT_TRUE(toolTip.has_value());
    EXPECT_EQ(toolTipTitle(*toolTip), QStringLiteral("Vesk"));
    const auto title =
        probe.property(item.service, item.path, itemInterface, QStringLiteral("Title"));
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->toString(), QStringLiteral("vesk"));

    XProbe server(x.display());
    // A value means only that the call was answered; whether the window opened or closed has to be
    // read from the X server.
    const auto activate = [&] {
        return probe
            .call(item.service, item.path, itemInterface, QStringLiteral("Activate"), {1300, 880})
            .has_value();
    };
    ASSERT_TRUE(activate());
    std::optional<Rect> shown;
    // A failure here doesn't end the test, hence the check of shown before it is dereferenced.
    EXPECT_TRUE(spinUntil([&] { return (shown = settingsWindow(server)).has_value(); }))
        << "no settings window\n"
        << vesk.err();
    if (shown) {
        // 8 from the right edge, 6 below the top: the host gave no place the program can use.
        EXPECT_EQ(shown->x, 1440 - 372 - 8);
        // Only y tells that the point (1300, 880) went unused: centred on 1300 the window would
        // start at 1300 - 186 = 1114, and keeping 8 from the right edge would bring it back to
        // 1060, the same x as here.
        EXPECT_EQ(shown->y, 6);
    }
    EXPECT_EQ(embeddedTrayIcon(server), std::nullopt) << "also in fluxbox's X tray";
    // The same call now has to close the window, so the first wait must have seen it open.
    ASSERT_TRUE(activate());
    EXPECT_TRUE(spinUntil([&] { return !settingsWindow(server).has_value(); }))
        << "the second activation left the window open";

    vesk.signal(SIGTERM);
    EXPECT_EQ(vesk.wait(10s), 0) << vesk.err();
    // The exit and the watcher's list aren't in step, so this is polled rather than read once.
    EXPECT_TRUE(spinUntil([&] { return probe.registeredItems().isEmpty(); }))
        << "the item outlived the program";
    // Read after the exit, so that messages from the whole run are covered.
    EXPECT_EQ(vesk.err().find("No system tray"), std::string::npos) << vesk.err();
}

} // namespace
} // namespace vesk::test
