// StatusItemFixture: the shell's backend with a probe of the program's session bus.
#pragma once

#include "linux/bus_probe.h"
#include "linux/qt_loop.h"
#include "linux/shell_fixture.h"
#include "linux/status_notifier_bus.h"

#include <memory>
#include <optional>

namespace vesk::test {

class StatusItemFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        bus = std::make_unique<BusProbe>(sessionBus().address());
        ASSERT_TRUE(bus->connected());
    }
    void TearDown() override {
        bus.reset();
        ShellFixture::TearDown();
    }

    /// The one item the watcher lists, once it lists exactly one.
    std::optional<ItemAddress> registeredItem() {
        QStringList items;
        if (!spinUntil([&] { return (items = bus->registeredItems()).size() == 1; })) {
            return std::nullopt;
        }
        return itemAddress(items.front());
    }

    Rect primaryVisibleFrame() { return backend->platform().screens.screens().at(0).visibleFrame; }

    std::unique_ptr<BusProbe> bus;
};

} // namespace vesk::test
