// Under fluxbox, whose toolbar holds a system tray: the status item embedded in the tray, its
// click, its frame; the settings window mapped at its frame above other windows, taking keys
// while the active window stays active.
#include "linux/qt_loop.h"
#include "linux/shell_fixture.h"
#include "overlays/status_icon.h"
#include "platform/linux/settings/qt_settings_window.h"
#include "platform/linux/settings/settings_view.h"
#include "platform/linux/x11/frames.h"
#include "settings/settings_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSystemTrayIcon>
#include <QWidget>
#include <array>

namespace vesk::test {
namespace {

class TrayTest : public ShellFixture {
protected:
    /// Our tray icon's window.
    std::optional<xcb_window_t> embeddedIcon() { return embeddedTrayIcon(*probe); }
};

TEST_F(TrayTest, TheIconIsEmbeddedInTheTrayAndAClickToggles) {
    ASSERT_TRUE(selectionOwner(*probe, "_NET_SYSTEM_TRAY_S0").has_value())
        << "fluxbox's toolbar has no system tray";
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    qt::QtStatusBar bar(tray());
    std::unique_ptr<StatusItem> item = bar.squareItem();
    int clicks = 0;
    item->onClick = [&] { ++clicks; };
    ASSERT_TRUE(item->hasButton());
    item->setImage(StatusIcon::image(false));

    std::optional<xcb_window_t> icon;
    ASSERT_TRUE(spinUntil([&] { return (icon = embeddedIcon()).has_value(); }))
        << "no XEmbed icon below a tray window";
    ASSERT_TRUE(spinUntil([&] { return item->buttonFrame().has_value(); }));
    // The button frame is where the server has the icon, in the bottom-left convention.
    std::optional<Rect> root;
    ASSERT_TRUE(spinUntil([&] {
        root = rootGeometry(*probe, *icon);
        return root && item->buttonFrame() == x11::flipped(*root, Rect{0, 0, 1440, 900});
    })) << "button frame differs from the icon's window";
    EXPECT_EQ(item->buttonScreenVisibleFrame(),
              backend->platform().screens.screens()[0].visibleFrame);
    EXPECT_TRUE(log.lines.empty());

    const auto x = std::to_string(static_cast<int>(root->midX()));
    const auto y = std::to_string(static_cast<int>(root->midY()));
    ASSERT_TRUE(session->run({"xdotool", "mousemove", x, y, "click", "1"}));
    EXPECT_TRUE(spinUntil([&] { return clicks == 1; })) << "the click never reached onClick";

    // The tray draws what it was given: ink (the icon is black or white) somewhere in it.
    spinPending();
    const QImage screen = screenshot(*probe);
    const QRect area(static_cast<int>(root->x), static_cast<int>(root->y),
                     static_cast<int>(root->width), static_cast<int>(root->height));
    const QImage shown = screen.copy(area);
    writePng(shown.scaled(shown.size() * 4), QStringLiteral("tray-icon"));
    QSet<QRgb> colours;
    for (int py = 0; py < shown.height(); ++py) {
        for (int px = 0; px < shown.width(); ++px) {
            colours.insert(shown.pixel(px, py));
        }
    }
    EXPECT_GT(colours.size(), 2) << "the icon shows nothing";

    // The three states: the icon, with its badge, the warning symbol; each with its own
    // pixels and description.
    auto& qtItem = static_cast<qt::QtStatusItem&>(*item);
    const QImage plain = qtItem.pixels(32);
    EXPECT_EQ(qtItem.trayIcon().toolTip(), QStringLiteral("Vesk"));
    item->setImage(StatusIcon::image(true));
    EXPECT_NE(qtItem.pixels(32), plain);
    EXPECT_EQ(qtItem.trayIcon().toolTip(), QStringLiteral("Vesk: yeni sürüm"));
    const auto warning =
        backend->ui().symbol("exclamationmark.triangle", "Vesk: Erişilebilirlik izni gerekli");
    ASSERT_TRUE(warning.has_value());
    item->setSymbol(*warning);
    EXPECT_NE(qtItem.pixels(32), plain);
    EXPECT_EQ(qtItem.trayIcon().toolTip(), QStringLiteral("Vesk: Erişilebilirlik izni gerekli"));
    EXPECT_TRUE(spinUntil([&] { return embeddedIcon().has_value(); })) << "left the tray";
}

class SettingsWindowTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        model.status = "3 kart, 4 pencere";
        model.shortcuts = defaultShortcuts();
        model.excluded = {"org.example.Fixed"};
        model.frontApp = "XTerm";
    }
    SettingsModel model;
};

/// The key presses the settings window's widgets get, each once (a key the focused control
/// leaves goes on to its parents).
class KeyRecorder final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == QStringLiteral("settings")) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key != last_ || key->timestamp() != lastTime_) {
                keys.push_back(key->key());
            }
            last_ = key;
            lastTime_ = key->timestamp();
        }
        return false;
    }
    std::vector<int> keys;

private:
    const QKeyEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
};

/// The pixels of a widget of the window as the screen shows them.
QImage shownPart(const QImage& screen, const QWidget& part, const QPoint& windowOrigin,
                 const QWidget& window) {
    return screen.copy(QRect(part.mapTo(&window, QPoint(0, 0)) + windowOrigin, part.size()));
}

int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

TEST_F(SettingsWindowTest, OpensOverTheTrayAboveOtherWindowsAndTakesKeys) {
    // A client window that is active, as the card's window would be.
    XSession::Client client = session->client({"--title", "card"});
    ASSERT_NE(client.window, 0U);
    ASSERT_TRUE(waitUntil([&] { return probe->isManagedAndMapped(client.window); }));
    session->run({"xdotool", "windowactivate", "--sync", std::to_string(client.window)});
    ASSERT_TRUE(waitUntil([&] { return probe->activeWindow() == client.window; }));
    const auto focusBefore = probe->inputFocus();

    qt::QtStatusBar bar(tray());
    std::unique_ptr<StatusItem> item = bar.squareItem();
    item->setImage(StatusIcon::image(false));
    // The panel is placed from the button frame: wait until it is where the toolbar holds the
    // icon (under load a frame is read before the tray has embedded it).
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<xcb_window_t> icon = embeddedTrayIcon(*probe);
        const std::optional<Rect> root = icon ? rootGeometry(*probe, *icon) : std::nullopt;
        return root && item->buttonFrame() == x11::flipped(*root, Rect{0, 0, 1440, 900});
    })) << "the icon never stood in the tray";

    int quits = 0;
    qt::QtSettingsWindow window(backend->ui(), [&] { ++quits; });
    NoMonitors monitors;
    SettingsPanel panel(window, monitors);
    panel.model.status = "3 kart, 4 pencere";
    panel.model.shortcuts = defaultShortcuts();
    KeyRecorder keys;
    qApp->installEventFilter(&keys);
    panel.show(*item);

    // Fluxbox's toolbar is at the bottom: the panel rises above the icon, 6 points up, and the
    // view (taller than the screen) scrolls inside the distance to the top less 16, so that it
    // ends 10 below the top.
    const Rect button = *item->buttonFrame();
    const Rect visible = *item->buttonScreenVisibleFrame();
    const Rect frame = window.frame();
    EXPECT_EQ(frame.width, 372);
    EXPECT_EQ(frame.y, button.maxY() + 6);
    EXPECT_EQ(frame.maxY(), visible.maxY() - 10);
    ASSERT_NE(window.view()->scrollArea(), nullptr);

    const xcb_window_t id = static_cast<xcb_window_t>(window.window().winId());
    ASSERT_TRUE(spinUntil([&] { return probe->viewable(id); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(probe->overrideRedirect(id));
    const Rect root = x11::flipped(frame, Rect{0, 0, 1440, 900});
    EXPECT_TRUE(spinUntil([&] { return rootGeometry(*probe, id) == root; })) << "mapped elsewhere";
    EXPECT_EQ(probe->frontToBack({client.window, id}),
              (std::vector<std::uint32_t>{id, client.window}));

    // The desktop's focus stays where it was; the keyboard is ours while the window shows.
    EXPECT_TRUE(window.keyboardGrabbed());
    EXPECT_EQ(probe->activeWindow(), client.window);
    EXPECT_EQ(probe->inputFocus(), focusBefore);
    EXPECT_FALSE(keyboardFree(*probe));
    ASSERT_TRUE(session->run({"xdotool", "key", "Escape"}));
    EXPECT_TRUE(spinUntil([&] { return !keys.keys.empty(); })) << "the key never reached it";
    EXPECT_EQ(keys.keys, std::vector<int>{Qt::Key_Escape});

    // The pointer over it, then elsewhere.
    const auto at = [&](double x, double y) {
        return session->run({"xdotool", "mousemove", std::to_string(static_cast<int>(x)),
                             std::to_string(static_cast<int>(y))});
    };
    ASSERT_TRUE(at(root.midX(), root.midY()));
    EXPECT_TRUE(spinUntil([&] { return window.underPointer(); }));
    ASSERT_TRUE(at(200, 300));
    EXPECT_TRUE(spinUntil([&] { return !window.underPointer(); }));

    // A window raised over it is covered again at once.
    // (Fluxbox stacks its frames among themselves only; another window manager raises a frame
    // above everything, as the probe does here.)
    ASSERT_TRUE(session->run(
        {"xdotool", "windowmove", "--sync", std::to_string(client.window), "1000", "300"}));
    xcb_window_t clientFrame = client.window;
    while (parentOf(*probe, clientFrame).value_or(probe->root()) != probe->root()) {
        clientFrame = *parentOf(*probe, clientFrame);
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(probe->raw(), clientFrame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(probe->raw());
    EXPECT_TRUE(spinUntil([&] {
        return probe->frontToBack({client.window, id}) ==
               std::vector<std::uint32_t>{id, client.window};
    })) << "left under the raised window";

    // Each section, scrolled into view, is drawn on screen inside the window's frame.
    const QPoint origin(static_cast<int>(root.x), static_cast<int>(root.y));
    const QRect onScreen(origin,
                         QSize(static_cast<int>(root.width), static_cast<int>(root.height)));
    const QRgb background = window.view()->palette().color(QPalette::Window).rgb();
    ASSERT_TRUE(spinUntil([&] {
        return screenshot(*probe).pixel(onScreen.left() + 186, onScreen.top() + 2) == background;
    })) << "nothing of the window's colour at its top edge";
    const QImage first = screenshot(*probe);
    writePng(first, QStringLiteral("settings-window"));
    EXPECT_NE(first.pixel(onScreen.topLeft()), background) << "corner not cut";
    int sections = 0;
    for (QWidget* part : window.view()->content()->findChildren<QWidget*>()) {
        if (!part->objectName().startsWith(QStringLiteral("section:"))) {
            continue;
        }
        ++sections;
        window.view()->scrollArea()->ensureWidgetVisible(part, 0, 0);
        spinPending();
        QImage shown;
        const bool drawn = spinUntil([&] {
            shown = shownPart(screenshot(*probe), *part, origin, window.window());
            return colourCount(shown) > 8;
        });
        const QRect r(part->mapTo(&window.window(), QPoint(0, 0)) + origin, part->size());
        EXPECT_TRUE(onScreen.contains(r)) << part->objectName().toStdString();
        EXPECT_TRUE(drawn) << part->objectName().toStdString() << " is blank";
    }
    EXPECT_EQ(sections, 5);
    writePng(screenshot(*probe).copy(onScreen), QStringLiteral("settings-window-scrolled"));

    panel.hide();
    EXPECT_TRUE(spinUntil([&] { return !probe->viewable(id); }));
    EXPECT_TRUE(keyboardFree(*probe));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(probe->activeWindow(), client.window);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(quits, 0);
}

TEST_F(SettingsWindowTest, ALowScreenScrollsInsideTheMaximumHeight) {
    qt::QtSettingsWindow window(backend->ui(), [] {});
    window.setContent(model, 300);
    EXPECT_EQ(window.fittingSize(), (Size{372, 300}));
    window.setFrame({100, 400, 372, 300});
    window.makeKeyAndOrderFront();
    const xcb_window_t id = static_cast<xcb_window_t>(window.window().winId());
    ASSERT_TRUE(spinUntil([&] { return probe->viewable(id); }));
    EXPECT_TRUE(spinUntil([&] { return rootGeometry(*probe, id) == Rect(100, 200, 372, 300); }));
    ASSERT_NE(window.view()->scrollArea(), nullptr);
    EXPECT_GT(window.view()->scrollArea()->verticalScrollBar()->maximum(), 200);
    spinPending();
    writePng(screenshot(*probe).copy(100, 200, 372, 300),
             QStringLiteral("settings-window-scrolling"));
    window.orderOut();
}

/// The centre of a slider's handle in root coordinates, for a window whose top left is origin.
QPoint handleCentre(const QSlider& slider, const QWidget& window, const QPoint& origin) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.subControls = QStyle::SC_All;
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderHandle, &slider);
    return slider.mapTo(&window, handle.center()) + origin;
}

TEST_F(SettingsWindowTest, TheWheelScrollsPastTheSlidersAndArrowsMoveTheOneClicked) {
    std::vector<std::array<double, 3>> spacing;
    model.setSpacing = [&](double gap, double margin, double marginY) {
        spacing.push_back({gap, margin, marginY});
    };
    qt::QtSettingsWindow window(backend->ui(), [] {});
    window.setContent(model, 300);
    window.setFrame({100, 400, 372, 300});
    window.makeKeyAndOrderFront();
    const xcb_window_t id = static_cast<xcb_window_t>(window.window().winId());
    ASSERT_TRUE(spinUntil([&] { return probe->viewable(id); }));
    ASSERT_TRUE(spinUntil([&] { return rootGeometry(*probe, id) == Rect(100, 200, 372, 300); }));
    const QPoint origin(100, 200);
    const auto slider = [&]() -> QSlider* {
        return window.view()->content()->findChild<QSlider*>(
            QStringLiteral("slider:Dikey kenar (üst, alt)"));
    };
    const auto pointer = [&](const QPoint& at, const std::vector<std::string>& then) {
        std::vector<std::string> command{"xdotool", "mousemove", std::to_string(at.x()),
                                         std::to_string(at.y())};
        command.insert(command.end(), then.begin(), then.end());
        return session->run(command);
    };
    ASSERT_NE(slider(), nullptr);
    window.view()->scrollArea()->ensureWidgetVisible(slider(), 0, 120);
    spinPending();

    // Ten turns of the wheel over the slider scroll the panel; no slider moves on the way.
    QScrollBar& bar = *window.view()->scrollArea()->verticalScrollBar();
    const int before = bar.value();
    ASSERT_GT(bar.maximum(), before) << "nothing left to scroll";
    ASSERT_TRUE(pointer(handleCentre(*slider(), window.window(), origin),
                        {"click", "--repeat", "10", "--delay", "20", "5"}));
    EXPECT_TRUE(spinUntil([&] { return bar.value() > before; })) << "the panel did not scroll";
    spinPending();
    EXPECT_TRUE(spacing.empty());
    EXPECT_EQ(model.marginY, 8);
    EXPECT_EQ(slider()->value(), 80);

    // A click on the handle gives the slider the keys; each arrow moves it a point.
    window.view()->scrollArea()->ensureWidgetVisible(slider(), 0, 60);
    spinPending();
    ASSERT_TRUE(pointer(handleCentre(*slider(), window.window(), origin), {"click", "1"}));
    ASSERT_TRUE(spinUntil([&] { return window.view()->focusWidget() == slider(); }))
        << "the click gave the slider no focus";
    spinPending();
    ASSERT_TRUE(session->run({"xdotool", "key", "Right"}));
    EXPECT_TRUE(spinUntil([&] { return model.marginY == 9; })) << "Right did nothing";
    ASSERT_TRUE(session->run({"xdotool", "key", "Left", "Left"}));
    EXPECT_TRUE(spinUntil([&] { return model.marginY == 7; })) << "Left did nothing";
    EXPECT_EQ(spacing, (std::vector<std::array<double, 3>>{{8, 8, 9}, {8, 8, 8}, {8, 8, 7}}));
    window.orderOut();
}

} // namespace
} // namespace vesk::test
