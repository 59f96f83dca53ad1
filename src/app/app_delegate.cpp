// Construction, the launch sequence, the permission poll, gesture wiring, fn release, the deck
// commands and the shortcut table.
#include "app/app_delegate.h"

#include "app/identity.h"

namespace vesk {

AppDelegate::AppDelegate(const ShellPlatform& shell, const InputServices& input, GroupStore store)
    : controller(shell.platform, std::move(store))
    , gesture(shell.platform, input)
    , threeFingers(shell.platform, input)
    , hotkeys(input)
    , haptics(shell.platform, input)
    , fnHold(shell.platform, input)
    , updater(shell.platform.dispatch, shell.platform.defaults, shell.urlLoader, shell.processInfo)
    , settings(shell.settingsWindow, input.eventMonitors)
    , shell_(shell)
    , platform_(shell_.platform)
    , self_(std::make_shared<AppDelegate*>(this)) {
    Defaults& defaults = platform_.defaults;
    choice = GestureChoice::fromRawValue(defaults.value("gesture").asString().value_or(""))
                 .value_or(GestureChoice::fn);
    threeFingersOn = defaults.value("threeFingers").asBool().value_or(false);
    reversed = defaults.value("reverseDirection").asBool().value_or(false);
    hapticsOn = defaults.value("haptics").asBool().value_or(true);
}

AppDelegate::~AppDelegate() {
    self_.reset();
    if (permissionTimer) {
        permissionTimer->cancel();
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    if (handOverToAgent()) {
        return;
    }
    setUpStatusItem();
    updater.onChange = weakly([](AppDelegate& self) { self.updateIcon(); });
    updater.check(false);
    urlEvents_ = shell_.urlEvents.onGetURL(weakly(
        [](AppDelegate& self, const std::optional<std::string>& url) { self.handleURL(url); }));
    wireGestures();
    applyGesture();
    wake_ = platform_.workspace.onDidWake(weakly([](AppDelegate& self) {
        if (self.threeFingersOn) {
            self.threeFingers.stop();
            self.threeFingers.start();
        }
    }));
    for (const auto& [command, shortcut] : shortcuts()) {
        bind(command, shortcut);
    }
    fnHold.onBegin = [&controller = controller] { controller.beginHold(); };
    fnHold.onEnd = [this] { fnReleased(); };
    restoreOnSignals();
    checkPermission();
}

void AppDelegate::wireGestures() {
    for (CardGesture* each :
         {static_cast<CardGesture*>(&gesture), static_cast<CardGesture*>(&threeFingers)}) {
        each->onBegin = weakly([](AppDelegate& self) {
            self.hitEnd = false;
            Controller& c = self.controller;
            c.aim(c.windows.mouseScreen());
            c.stripHide.cancel();
            if (const auto space = c.refresh()) {
                c.showStrip(*space);
            }
        });
        each->onStep = weakly([](AppDelegate& self, std::int64_t n) { self.gestureStep(n); });
        each->onEnd = [&controller = controller] {
            if (!controller.holding) {
                controller.strip.hide();
            }
        };
    }
    gesture.isThreeFingerSwipe = [alive = std::weak_ptr<AppDelegate*>(self_)] {
        auto self = alive.lock();
        return self && (*self)->threeFingersOn && (*self)->threeFingers.trackingFlag();
    };
}

void AppDelegate::checkPermission() {
    if (platform_.windowSystem.isTrusted(true) && gesture.start()) {
        controller.start();
        fnHold.start();
        return;
    }
    permissionTimer = platform_.dispatch.every(
        permissionPoll, weakly([](AppDelegate& self) { self.permissionTick(); }));
    updateIcon();
}

void AppDelegate::permissionTick() {
    if (!platform_.windowSystem.isTrusted(false) || !gesture.start()) {
        return;
    }
    if (permissionTimer) {
        permissionTimer->cancel();
    }
    permissionTimer.reset();
    updateIcon();
    controller.start();
    fnHold.start();
}

void AppDelegate::fnReleased() {
    controller.holding = false;
    if (controller.dragSource || controller.grabbed) {
        return;
    }
    // Hiding the layer ends a spacing drag without its callback: the drag is ended here, so
    // the new spacing is laid out and saved at once.
    const bool adjusting = controller.grab.adjusting().has_value();
    controller.strip.panel().setIgnoresMouseEvents(true);
    controller.strip.hide();
    controller.grab.hide();
    if (adjusting) {
        controller.endAdjust();
    }
}

void AppDelegate::gestureStep(std::int64_t n) {
    if (reversed) {
        n = -n;
    }
    if (controller.step(static_cast<int>(n))) {
        if (hapticsOn) {
            haptics.tick();
        }
        return;
    }
    if (hitEnd) {
        return;
    }
    hitEnd = true;
    if (hapticsOn) {
        haptics.tick(2);
    }
}

void AppDelegate::applyGesture() {
    gesture.setModifier(choice.modifier());
    if (threeFingersOn) {
        threeFingers.start();
    } else {
        threeFingers.stop();
    }
}

void AppDelegate::changeDeck(bool (Deck::*operation)()) {
    if (!controller.holding) {
        controller.aim(controller.windows.mouseScreen());
    }
    const std::optional<SpaceId> space = controller.refresh();
    if (!space) {
        return;
    }
    auto found = controller.decks.find(*space);
    if (found == controller.decks.end()) {
        return;
    }
    Deck deck = found->second;
    if (!(deck.*operation)()) {
        return;
    }
    controller.decks[*space] = std::move(deck);
    controller.save();
    controller.present(*space);
}

void AppDelegate::merge() {
    changeDeck(&Deck::mergeWithNext);
}

void AppDelegate::cycleLayout() {
    changeDeck(&Deck::cycleLayout);
}

void AppDelegate::split() {
    changeDeck(&Deck::split);
}

void AppDelegate::reorder(int delta) {
    if (!controller.holding) {
        controller.aim(controller.windows.mouseScreen());
    }
    if (const std::optional<SpaceId> space = controller.refresh()) {
        auto found = controller.decks.find(*space);
        if (found != controller.decks.end()) {
            Deck& deck = found->second;
            const int count = static_cast<int>(deck.cards.size());
            const int i = deck.current;
            const int j = i + delta;
            if (i >= 0 && i < count && j >= 0 && j < count) {
                std::swap(deck.cards[static_cast<std::size_t>(i)],
                          deck.cards[static_cast<std::size_t>(j)]);
                deck.current = j;
                controller.save();
                controller.present(*space);
            }
        }
    }
    controller.flashStrip();
}

void AppDelegate::run(CardCommand command) {
    switch (command) {
    case CardCommand::merge:
        merge();
        return;
    case CardCommand::layout:
        cycleLayout();
        return;
    case CardCommand::split:
        split();
        return;
    case CardCommand::up:
        reorder(-1);
        return;
    case CardCommand::down:
        reorder(1);
        return;
    }
}

ShortcutTable AppDelegate::shortcuts() {
    return readShortcuts(platform_.defaults.value("shortcuts"));
}

void AppDelegate::setShortcuts(const ShortcutTable& table) {
    platform_.defaults.set("shortcuts", storedShortcuts(table));
}

bool AppDelegate::bind(CardCommand command, const Shortcut& shortcut) {
    return hotkeys.bind(command.id(), shortcut,
                        weakly([command](AppDelegate& self) { self.run(command); }));
}

} // namespace vesk
