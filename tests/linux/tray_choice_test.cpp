// Under fluxbox, whose toolbar holds an X tray, with each way a session bus meets tray icons:
// the status item is a StatusNotifierItem registered with the watcher where a host shows such
// items, and an icon embedded in the X tray otherwise.
#include "linux/status_item_fixture.h"
#include "overlays/status_icon.h"

#include <QSystemTrayIcon>

namespace vesk::test {
namespace {

using TrayChoiceTest = StatusItemFixture;

TEST_F(TrayChoiceTest, TheIconIsAnItemOnTheBusOnlyWhereAHostShowsIt) {
    SCOPED_TRACE(busCase().name);
    ASSERT_TRUE(selectionOwner(*probe, "_NET_SYSTEM_TRAY_S0").has_value())
        << "fluxbox's toolbar has no system tray";
    qt::QtStatusBar bar(tray());
    std::unique_ptr<StatusItem> item = bar.squareItem();
    item->setImage(StatusIcon::image(false));
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(log.lines.empty()) << "a tray is there, either way";

    if (busCase().statusNotifierItem) {
        const auto address = registeredItem();
        ASSERT_TRUE(address.has_value()) << "never registered with the watcher";
        const auto id =
            bus->property(address->service, address->path, itemInterface, QStringLiteral("Id"));
        EXPECT_TRUE(id.has_value())
            << "no item at " << address->service.toStdString() << address->path.toStdString();
        // The host never tells where it shows the item: no frame, the primary screen's.
        EXPECT_EQ(item->buttonFrame(), std::nullopt);
        EXPECT_EQ(item->buttonScreenVisibleFrame(), primaryVisibleFrame());
        spinPending();
        EXPECT_EQ(embeddedTrayIcon(*probe), std::nullopt) << "embedded in the X tray as well";
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return embeddedTrayIcon(*probe).has_value(); }))
        << "no XEmbed icon in the tray";
    EXPECT_TRUE(spinUntil([&] { return item->buttonFrame().has_value(); }));
    EXPECT_TRUE(bus->registeredItems().isEmpty());
    for (const QString& name : bus->names()) {
        EXPECT_FALSE(name.startsWith(QStringLiteral("org.kde.StatusNotifierItem")))
            << name.toStdString();
    }
}

} // namespace
} // namespace vesk::test
