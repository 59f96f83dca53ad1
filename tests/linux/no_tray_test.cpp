// Without any tray host: the item has no button frame, the log says so once, and the shell's
// panel then drops from the top right of the primary screen.
#include "linux/qt_loop.h"
#include "linux/shell_fixture.h"
#include "overlays/status_icon.h"
#include "platform/linux/settings/qt_settings_window.h"
#include "settings/settings_panel.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace vesk::test {
namespace {

using NoTrayTest = ShellFixture;

// Checks, on a display where nothing owns the tray selection, that a status item still has a
// button but no frame for it, and that the settings panel shown from it takes its place from the
// screen's visible frame instead. The first assertion guards that premise.
TEST_F(NoTrayTest, NoButtonFrameOneLogLineAndThePanelAtTheTopRight) {
    ASSERT_FALSE(selectionOwner(*probe, "_NET_SYSTEM_TRAY_S0").has_value());
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    qt::QtStatusBar bar(tray());
    std::unique_ptr<StatusItem> item = bar.squareItem();
    // With a single item, a message logged once per item would pass the count below too.
    std::unique_ptr<StatusItem> second = bar.squareItem();
    item->setImage(StatusIcon::image(false));
    spinPending();
    EXPECT_TRUE(item->hasButton());
    EXPECT_EQ(item->buttonFrame(), std::nullopt);
    const Rect visible = backend->platform().screens.screens().at(0).visibleFrame;
    EXPECT_EQ(item->buttonScreenVisibleFrame(), visible);
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_NE(log.lines[0].find("\"settings\""), std::string::npos) << log.lines[0];

    qt::QtSettingsWindow window(backend->ui(), [] {});
    NoMonitors monitors;
    SettingsPanel panel(window, monitors);
    panel.model.shortcuts = defaultShortcuts();
    panel.show(*item);
    ASSERT_TRUE(window.isVisible());
    const Size size = window.fittingSize();
    // y grows upwards here, so the top edge is maxY. On a visible frame ending at x 1280, a panel
    // 300 wide starts at 972, leaving 8 free on the right.
    EXPECT_EQ(window.frame(), (Rect{visible.maxX() - size.width - 8,
                                    visible.maxY() - size.height - 6, size.width, size.height}));
    const auto id = static_cast<xcb_window_t>(window.window().winId());
    EXPECT_TRUE(spinUntil([&] { return probe->viewable(id); }));
    panel.hide();
}

} // namespace
} // namespace vesk::test
