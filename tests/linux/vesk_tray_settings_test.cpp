// The built `vesk`'s tray icon in fluxbox's system tray, and the settings window its "settings"
// command opens over it, read from the server (the screenshot goes to e2e-png/ in the build
// folder).
#include "linux/vesk_session.h"

#include <QImage>
#include <QSet>
#include <cmath>
#include <cstdlib>

namespace vesk {
namespace {

using test::VeskSession;

/// Rows of image (from the top) holding at least `least` pixels of the settings' navy tint.
std::vector<int> navyRows(const QImage& image, int least) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - 31) <= 10 && std::abs(qGreen(p) - 59) <= 10 &&
                             std::abs(qBlue(p) - 122) <= 10
                         ? 1
                         : 0;
        }
        if (count >= least) {
            rows.push_back(y);
        }
    }
    return rows;
}

/// The number of runs of neighbouring rows (gaps under `apart` rows join a run).
int bands(const std::vector<int>& rows, int apart) {
    int count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        count += i == 0 || rows[i] - rows[i - 1] >= apart ? 1 : 0;
    }
    return count;
}

class VeskTray : public VeskSession {
protected:
    /// The program's tray icon: its window holding _XEMBED_INFO, wherever it is in the tree.
    std::optional<xcb_window_t> iconWindow() {
        const auto found = test::windowsBelow(*probe, probe->root(), [&](xcb_window_t w) {
            return test::hasProperty(*probe, w, "_XEMBED_INFO") &&
                   probe->cardinal(w, "_NET_WM_PID") == static_cast<std::uint32_t>(vesk->pid());
        });
        if (found.size() != 1) {
            return std::nullopt;
        }
        return found.front();
    }
    /// The X client that made a window (the base of its resource ids).
    std::uint32_t clientOf(xcb_window_t window) const {
        return window & ~xcb_get_setup(probe->raw())->resource_id_mask;
    }
};

TEST_F(VeskTray, TheIconIsInTheTrayAndSettingsOpensTheViewOverIt) {
    const auto trayOwner = test::selectionOwner(*probe, "_NET_SYSTEM_TRAY_S0");
    ASSERT_TRUE(trayOwner.has_value()) << "fluxbox's toolbar has no system tray";
    startVesk();

    // Embedded: the icon's window was reparented into a window of the tray's owner.
    std::optional<xcb_window_t> icon;
    std::optional<xcb_window_t> parent;
    const bool embedded = test::waitUntil([&] {
        icon = iconWindow();
        parent = icon ? test::parentOf(*probe, *icon) : std::nullopt;
        return parent && clientOf(*parent) == clientOf(*trayOwner) && probe->viewable(*icon);
    });
    ASSERT_TRUE(embedded) << (icon ? "the icon is not in the tray" : "no icon window");
    const auto button = test::rootGeometry(*probe, *icon);
    ASSERT_TRUE(button.has_value());
    EXPECT_GE(button->width, 8);
    EXPECT_GE(button->height, 8);

    // The settings window: 372 wide, centred on the icon as far as the work area's sides allow
    // (8 from them), 6 from the icon on the side of the screen's middle, and 10 inside the work
    // area at the far end when it has to scroll.
    const auto before = ownPanels();
    command("settings");
    std::optional<std::pair<xcb_window_t, Rect>> opened;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& panel : ownPanels()) {
            if (std::find(before.begin(), before.end(), panel) == before.end()) {
                opened = panel;
            }
        }
        return opened.has_value();
    })) << "no window was mapped";
    const Rect frame = opened->second;
    EXPECT_EQ(frame.width, 372);
    const double x = std::clamp(button->midX() - 186, workarea.x + 8, workarea.maxX() - 372 - 8);
    EXPECT_NEAR(frame.x, x, 1);
    const bool rises = button->midY() > workarea.midY();
    if (rises) {
        EXPECT_NEAR(frame.maxY(), button->y - 6, 1);
        EXPECT_GE(frame.y, workarea.y + 10 - 1);
    } else {
        EXPECT_NEAR(frame.y, button->maxY() + 6, 1);
        EXPECT_LE(frame.maxY(), workarea.maxY() - 10 + 1);
    }

    // Its screenshot shows the sections: varied content, the navy tint in several separate
    // places (switch, tiles, sliders) rather than one block.
    const QRect area(static_cast<int>(frame.x), static_cast<int>(frame.y),
                     static_cast<int>(frame.width), static_cast<int>(frame.height));
    QImage shown;
    int tinted = 0;
    int colours = 0;
    const bool drawn = test::waitUntil([&] {
        shown = test::screenshot(*probe).copy(area);
        QSet<QRgb> seen;
        for (int y = 0; y < shown.height(); ++y) {
            for (int px = 0; px < shown.width(); ++px) {
                seen.insert(shown.pixel(px, y));
            }
        }
        colours = static_cast<int>(seen.size());
        tinted = bands(navyRows(shown, 4), 6);
        return colours > 40 && tinted >= 3;
    });
    test::writePng(shown, QStringLiteral("settings-window"));
    EXPECT_TRUE(drawn) << colours << " colours, " << tinted << " bands of navy";

    // The command again closes it; the icon stays in the tray.
    command("settings");
    EXPECT_TRUE(test::waitUntil([&] { return !probe->viewable(opened->first); }));
    EXPECT_EQ(test::parentOf(*probe, *icon), parent);
    EXPECT_TRUE(vesk->running());
}

} // namespace
} // namespace vesk
