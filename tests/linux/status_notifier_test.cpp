// The status item as a StatusNotifierItem, seen from the session bus as a tray host sees it:
// its properties, the host's clicks, new images, a restarting tray and the item's end.
#include "linux/status_item_fixture.h"
#include "overlays/status_icon.h"
#include "platform/linux/settings/qt_settings_window.h"
#include "platform/linux/tray/template_painter.h"
#include "settings/settings_panel.h"

#include <QCoreApplication>
#include <QSet>
#include <QWidget>
#include <csignal>
#include <cstdlib>

namespace vesk::test {
namespace {

class StatusNotifierTest : public StatusItemFixture {
protected:
    void SetUp() override {
        StatusItemFixture::SetUp();
        ASSERT_TRUE(busCase().statusNotifierItem);
        bar = std::make_unique<qt::QtStatusBar>(tray());
        item = bar->squareItem();
        item->onClick = [this] { ++clicks; };
        item->setImage(StatusIcon::image(false));
        const auto registered = registeredItem();
        ASSERT_TRUE(registered.has_value()) << "never registered with the watcher";
        address = *registered;
    }
    void TearDown() override {
        item.reset();
        bar.reset();
        StatusItemFixture::TearDown();
    }

    qt::QtStatusItem& qtItem() { return static_cast<qt::QtStatusItem&>(*item); }

    std::optional<QVariant> itemProperty(const char* name) {
        return bus->property(address.service, address.path, itemInterface,
                             QString::fromLatin1(name));
    }
    /// The item's pixmap at side pixels; null when it has none of that size.
    QImage shownPixmap(int side) {
        const auto value = itemProperty("IconPixmap");
        if (!value) {
            return {};
        }
        for (const BusPixmap& pixmap : busPixmaps(*value)) {
            if (pixmap.width == side && pixmap.height == side) {
                return imageOf(pixmap);
            }
        }
        return {};
    }
    /// What a host does on a click: calls the item (the reply comes once the item handled it).
    bool press(const char* method, int x, int y) {
        return bus
            ->call(address.service, address.path, itemInterface, QString::fromLatin1(method),
                   {x, y})
            .has_value();
    }

    std::unique_ptr<qt::QtStatusBar> bar;
    std::unique_ptr<StatusItem> item;
    int clicks = 0;
    ItemAddress address;
};

/// The largest difference of alpha between two images of one size.
int alphaDistance(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
        }
    }
    return worst;
}

/// The box holding every pixel where the images differ; empty when they are alike.
QRect differingBox(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST_F(StatusNotifierTest, ItsPropertiesShowTheIconAndItsDescription) {
    const auto all = bus->properties(address.service, address.path, itemInterface);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(all->value(QStringLiteral("Category")).toString(),
              QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(all->value(QStringLiteral("Id")).toString(), QCoreApplication::applicationName());
    EXPECT_EQ(all->value(QStringLiteral("Title")).toString(), QCoreApplication::applicationName());
    EXPECT_FALSE(all->value(QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(toolTipTitle(all->value(QStringLiteral("ToolTip"))), QStringLiteral("Vesk"));

    // Every size the icon is drawn at, each whole, none named instead.
    EXPECT_TRUE(all->value(QStringLiteral("IconName")).toString().isEmpty());
    QSet<int> sides;
    for (const BusPixmap& pixmap : busPixmaps(all->value(QStringLiteral("IconPixmap")))) {
        EXPECT_EQ(pixmap.width, pixmap.height);
        EXPECT_FALSE(imageOf(pixmap).isNull()) << pixmap.width << " wide, bytes missing";
        sides.insert(pixmap.width);
    }
    EXPECT_EQ(sides, (QSet<int>{16, 22, 24, 32, 48, 64}));

    // The pixels are the drawn icon's: its shape (alpha), in the ink the item uses.
    const QImage shown = shownPixmap(32);
    ASSERT_FALSE(shown.isNull());
    const QImage drawn = qt::renderTemplate(StatusIcon::image(false), Qt::black, 32)
                             .convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(alphaDistance(shown, drawn), 1);
    const QImage own = qtItem().pixels(32).convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (qAlpha(shown.pixel(x, y)) == 255) {
                ++inked;
                EXPECT_EQ(shown.pixel(x, y), own.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inked, 50) << "hardly any ink";
}

TEST_F(StatusNotifierTest, TheHostsActivationTogglesThePanelAtTheTopRight) {
    qt::QtSettingsWindow window(backend->ui(), [] {});
    NoMonitors monitors;
    SettingsPanel panel(window, monitors);
    panel.model.shortcuts = defaultShortcuts();
    item->onClick = [&] {
        ++clicks;
        if (window.isVisible()) {
            panel.hide();
        } else {
            panel.show(*item);
        }
    };

    // Only the primary action is a click; the others the item answers and ignores.
    struct Case {
        const char* method;
        int clicks;
    };
    const Case cases[] = {{"SecondaryActivate", 0}, {"ContextMenu", 0}, {"Activate", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        clicks = 0;
        // A host gives where it shows the item; Qt passes nothing of it on.
        ASSERT_TRUE(press(c.method, 1300, 880));
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(window.isVisible(), c.clicks == 1);
    }
    ASSERT_TRUE(window.isVisible());
    const Rect visible = primaryVisibleFrame();
    const Size size = window.fittingSize();
    EXPECT_EQ(window.frame(), (Rect{visible.maxX() - size.width - 8,
                                    visible.maxY() - size.height - 6, size.width, size.height}));
    const auto id = static_cast<xcb_window_t>(window.window().winId());
    EXPECT_TRUE(spinUntil([&] { return probe->viewable(id); }));

    ASSERT_TRUE(press("Activate", 1300, 880));
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(spinUntil([&] { return !probe->viewable(id); }));
}

TEST_F(StatusNotifierTest, AClickNeverWaitsOnTheTray) {
    // A tray that has stopped answering (its process stopped) must not hold the program: the
    // panel opens before the host's wait for the item's reply runs out.
    Child* watcher = busWatcher();
    ASSERT_NE(watcher, nullptr);
    qt::QtSettingsWindow window(backend->ui(), [] {});
    NoMonitors monitors;
    SettingsPanel panel(window, monitors);
    panel.model.shortcuts = defaultShortcuts();
    item->onClick = [&] { panel.show(*item); };
    ASSERT_EQ(::kill(watcher->pid(), SIGSTOP), 0);
    const bool answered = press("Activate", 1300, 880);
    ::kill(watcher->pid(), SIGCONT);
    EXPECT_TRUE(answered) << "the click waited on the tray";
    EXPECT_TRUE(window.isVisible());
    panel.hide();
}

TEST_F(StatusNotifierTest, ANewImageIsANewIconAndToolTip) {
    BusMonitor monitor(*session, *bus, sessionBus().address(), itemInterface);
    ASSERT_TRUE(monitor.ready()) << "dbus-monitor reported nothing";
    const QImage plain = shownPixmap(32);
    ASSERT_FALSE(plain.isNull());
    const auto warning =
        backend->ui().symbol("exclamationmark.triangle", "Vesk: Erişilebilirlik izni gerekli");
    ASSERT_TRUE(warning.has_value());

    // The badge changes the top-right corner only; the warning symbol the whole image.
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* toolTip;
        QRect within;
    };
    const Case cases[] = {
        {"badge", [&] { item->setImage(StatusIcon::image(true)); }, "Vesk: yeni sürüm",
         QRect(20, 0, 12, 12)},
        {"permission symbol", [&] { item->setSymbol(*warning); },
         "Vesk: Erişilebilirlik izni gerekli", QRect(0, 0, 32, 32)},
        {"plain again", [&] { item->setImage(StatusIcon::image(false)); }, "Vesk",
         QRect(0, 0, 32, 32)},
    };
    QImage before = plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        EXPECT_TRUE(monitor.saw(QStringLiteral("NewIcon"), address.path));
        EXPECT_TRUE(monitor.saw(QStringLiteral("NewToolTip"), address.path));
        const QImage now = shownPixmap(32);
        ASSERT_FALSE(now.isNull());
        const QRect changed = differingBox(before, now);
        EXPECT_FALSE(changed.isEmpty()) << "the same pixels";
        EXPECT_TRUE(c.within.contains(changed)) << changed.x() << "," << changed.y() << " "
                                                << changed.width() << "×" << changed.height();
        const auto toolTip = itemProperty("ToolTip");
        ASSERT_TRUE(toolTip.has_value());
        EXPECT_EQ(toolTipTitle(*toolTip), QString::fromUtf8(c.toolTip));
        before = now;
    }
    EXPECT_EQ(before, plain);
}

TEST_F(StatusNotifierTest, ARestartedTrayGetsTheItemAgainAndADroppedItemLeavesIt) {
    ASSERT_NE(restartWatcher(), nullptr) << sessionBus().error();
    const auto again = registeredItem();
    ASSERT_TRUE(again.has_value()) << "not registered with the new watcher";
    EXPECT_TRUE(itemProperty("Id").has_value());

    item.reset();
    EXPECT_TRUE(spinUntil([&] { return bus->registeredItems().isEmpty(); }))
        << "still registered after the item is gone";
    EXPECT_FALSE(bus->property(address.service, address.path, itemInterface, QStringLiteral("Id"))
                     .has_value())
        << "the item still answers";
}

} // namespace
} // namespace vesk::test
