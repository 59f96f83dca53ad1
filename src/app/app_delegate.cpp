// Construction, the launch sequence, the permission poll, gesture wiring, the card commands and
// the shortcut table.
#include "app/app_delegate.h"

#include "app/identity.h"

namespace vesk {

namespace {

// Reads the stored preferences, then launches in a fixed order: agent hand-over, status item,
// update check, gestures, hot keys, signals, and last the permission check that starts the engine.
// While the engine cannot start, a repeating timer retries through permissionTick, and the timer's
// presence is also what updateIcon reads to show the warning. Callbacks made by weakly hold a weak
// reference to self_ and do nothing once the destructor has dropped it.
DeckCommand deckCommand(CardCommand command) {
    switch (command) {
    case CardCommand::merge:
        return DeckCommand::merge;
    case CardCommand::layout:
        return DeckCommand::cycleLayout;
    case CardCommand::split:
        return DeckCommand::split;
    case CardCommand::up:
        return DeckCommand::moveUp;
    case CardCommand::down:
        return DeckCommand::moveDown;
    }
    return DeckCommand::merge;
}

} // namespace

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
    // A gesture name that fromRawValue rejects falls back to fn. Of the three switches, only
    // haptics is on when nothing usable is stored.
    Defaults& defaults = platform_.defaults;
    choice = GestureChoice::fromRawValue(defaults.value("gesture").asString().value_or(""))
                 .value_or(GestureChoice::fn);
    threeFingersOn = defaults.value("threeFingers").asBool().value_or(false);
    reversed = defaults.value("reverseDirection").asBool().value_or(false);
    hapticsOn = defaults.value("haptics").asBool().value_or(true);
}

AppDelegate::~AppDelegate() {
    // Dropped before the members are destroyed, so a weak callback that fires during their
    // teardown finds no delegate.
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
    // Set before the check, so its result can reach the icon.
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
    // The plain reference holds because controller is declared before fnHold and is therefore
    // destroyed after it.
    fnHold.onBegin = [&controller = controller] { controller.beginHold(); };
    fnHold.onEnd = [&controller = controller] { controller.endHold(); };
    restoreOnSignals();
    checkPermission();
}

void AppDelegate::wireGestures() {
    for (CardGesture* each :
         {static_cast<CardGesture*>(&gesture), static_cast<CardGesture*>(&threeFingers)}) {
        each->onBegin = weakly([](AppDelegate& self) {
            self.hitEnd = false;
            self.controller.beginGesture();
        });
        each->onStep = weakly([](AppDelegate& self, std::int64_t n) { self.gestureStep(n); });
        each->onEnd = [&controller = controller] { controller.endGesture(); };
    }
    // Written out because this callback must return a value, which weakly's lambda does not;
    // without a delegate the answer is false.
    gesture.isThreeFingerSwipe = [alive = std::weak_ptr<AppDelegate*>(self_)] {
        auto self = alive.lock();
        return self && (*self)->threeFingersOn && (*self)->threeFingers.trackingFlag();
    };
}

void AppDelegate::checkPermission() {
    // Trust alone is not enough: when gesture.start() fails, the timer is set up as well and later
    // retries both.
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
    // Must be empty before updateIcon, which shows the warning as long as a timer is present.
    permissionTimer.reset();
    updateIcon();
    controller.start();
    fnHold.start();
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
    // A successful step does not clear hitEnd; only the next gesture's begin does. Reaching the
    // end, moving back and reaching it again in one gesture thus gives a single double tick.
    if (hitEnd) {
        return;
    }
    hitEnd = true;
    if (hapticsOn) {
        haptics.tick(2);
    }
}

void AppDelegate::applyGesture() {
    // Reads only the fields, so callers assign choice and threeFingersOn first.
    gesture.setModifier(choice.modifier());
    if (threeFingersOn) {
        threeFingers.start();
    } else {
        threeFingers.stop();
    }
}

void AppDelegate::run(CardCommand command) {
    controller.run(deckCommand(command));
}

ShortcutTable AppDelegate::shortcuts() {
    return readShortcuts(platform_.defaults.value("shortcuts"));
}

void AppDelegate::setShortcuts(const ShortcutTable& table) {
    platform_.defaults.set("shortcuts", storedShortcuts(table));
}

bool AppDelegate::bind(CardCommand command, const Shortcut& shortcut) {
    // The command is captured by value and its id names the hot key, so a changed shortcut needs a
    // new bind but the stored action stays the same.
    return hotkeys.bind(command.id(), shortcut,
                        weakly([command](AppDelegate& self) { self.run(command); }));
}

} // namespace vesk
