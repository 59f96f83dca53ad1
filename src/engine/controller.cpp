// Controller construction, start-up subscriptions, synchronisation and the small read-only
// properties.
#include "engine/controller.h"

#include "persistence/damaged_file.h"
#include "persistence/deck_restore.h"
#include "platform/ax_names.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace vesk {

namespace {

/// A finite number stored under key, brought into 0 ... upper, else absent (a value of another
/// type counts as absent). Whatever wrote the file, a spacing the settings cannot set must not
/// lay windows out beyond the screen.
std::optional<double> spacingPreference(Defaults& defaults, std::string_view key, double upper) {
    auto number = defaults.value(key).asDouble();
    if (number && std::isfinite(*number)) {
        return std::clamp(*number, 0.0, upper);
    }
    return std::nullopt;
}

/// The strings of an array of strings; empty for anything else.
std::unordered_set<std::string> stringSetPreference(Defaults& defaults, std::string_view key) {
    std::unordered_set<std::string> result;
    const Value stored = defaults.value(key);
    const Value::Array* array = stored.asArray();
    if (array == nullptr) {
        return result;
    }
    for (const Value& entry : *array) {
        auto text = entry.asString();
        if (!text) {
            return {};
        }
        result.insert(std::move(*text));
    }
    return result;
}

} // namespace

Controller::Controller(const Platform& platform, GroupStore groups)
    : windows(platform)
    , watcher(platform.accessibility, platform.workspace)
    , strip(platform.ui)
    , grid(platform.ui, platform.screens)
    , grab(platform.ui, platform.screens)
    , store(std::move(groups))
    , platform_(platform)
    , self_(std::make_shared<Controller*>(this)) {
    gap = spacingPreference(platform_.defaults, "gap", maximumGap).value_or(defaultSpacing);
    margin = spacingPreference(platform_.defaults, "margin", maximumGlobalMargin)
                 .value_or(defaultSpacing);
    windows.excludedApps = stringSetPreference(platform_.defaults, "excludedApps");
    connectOverlays();
}

void Controller::connectOverlays() {
    strip.onClick = weakly([](Controller& self, int row) { self.pick(row); });
    strip.onDragStart = weakly([](Controller& self, int row) { self.dragStarted(row); });
    // Holds only the drop grid: following the pointer needs nothing else.
    strip.onDragMove = [&grid = grid] { grid.update(); };
    strip.onDrop = weakly([](Controller& self) { self.dropped(); });
    grab.onDragStart = weakly([](Controller& self, int slot) { self.grabStarted(slot); });
    grab.onDragMove = weakly([](Controller& self) { self.grabMoved(); });
    grab.onDrop = weakly([](Controller& self) { self.grabDropped(); });
    grab.onAdjustBegin = weakly([](Controller& self) { self.beginAdjust(); });
    grab.onAdjustEnd = weakly([](Controller& self) { self.endAdjust(); });
    grab.onAdjust = weakly([](Controller& self, const SpacingZone::Kind& kind, Vector grow) {
        self.adjustSpacing(kind, grow);
    });
}

Controller::~Controller() {
    self_.reset();
    pendingSync.cancel();
    stripHide.cancel();
    resizeSettle.cancel();
    resizeTick_.cancel();
    windows.onNewWindow = nullptr;
    watcher.onChange = nullptr;
    watcher.onResize = nullptr;
    watcher.onDestroyed = nullptr;
    // The strip's drag-move callback refers to the grid, which goes first.
    strip.onDragMove = nullptr;
}

void Controller::start() {
    spaceChanges_ = platform_.workspace.onActiveSpaceChanged(weakly([](Controller& self) {
        self.platform_.dispatch.after(spaceChangeDelay,
                                      self.weakly([](Controller& c) { c.sync(); }));
    }));
    activations_ = platform_.workspace.onApplicationActivated(
        weakly([](Controller& self, const RunningApplication& app) {
            self.watcher.watch(app);
            if (self.now() > self.quietUntil) {
                self.sync(app.pid);
            } else {
                self.syncAfterQuiet();
            }
        }));
    windows.onNewWindow = weakly([](Controller& self, const Element& window, ProcessId pid) {
        self.watcher.watchWindow(window, pid);
    });
    watcher.onChange = weakly([](Controller& self, ProcessId pid) { self.appChanged(pid); });
    watcher.onResize =
        weakly([](Controller& self, const Element& window) { self.windowResized(window); });
    watcher.onDestroyed =
        weakly([](Controller& self, ProcessId pid) { self.windowDestroyed(pid); });
    watcher.start();
    sync();
}

void Controller::sync(std::optional<ProcessId> activated) {
    if (!holding) {
        std::optional<Screen> screen;
        if (activated) {
            screen = windows.focusedScreen(*activated);
        }
        aim(screen ? screen : windows.mouseScreen());
    }
    // The card on screen before the refresh: only while refresh leaves it as it was do its
    // windows still stand at its frames. A card that refresh has just made (a first start, a
    // saved grouping, a window that may come in parked) or that lost a window has not been laid
    // out yet, even when the visible set already equals its windows.
    std::optional<Card> before;
    if (const Card* card = currentCard(windows.activeSpace())) {
        before = *card;
    }
    auto space = refresh(activated);
    if (!space) {
        return;
    }
    const Card* card = currentCard(*space);
    if (card == nullptr) {
        return;
    }
    auto shown = visible.find(*space);
    if (shown != visible.end() &&
        shown->second == std::set<WindowNumber>(card->windows.begin(), card->windows.end()) &&
        before == *card) {
        return;
    }
    present(*space);
}

std::string Controller::status() const {
    auto deck = decks.find(windows.activeSpace());
    if (deck == decks.end() || deck->second.cards.empty()) {
        return "Kart yok";
    }
    return "Kart " + std::to_string(deck->second.current + 1) + " / " +
           std::to_string(deck->second.cards.size());
}

double Controller::marginY() {
    if (!marginY_) {
        marginY_ =
            spacingPreference(platform_.defaults, "marginY", maximumGlobalMargin).value_or(margin);
    }
    return *marginY_;
}

SavedGroups& Controller::saved() {
    if (!saved_) {
        GroupStore::Read read = store.read();
        if (read.damaged) {
            // The first save would replace it: what it held stays beside it for the user.
            const auto kept = keepDamaged(store.url, platform_.dispatch.date());
            const int why = errno;
            const std::string file = "groups file " + store.url.string() + " is damaged";
            logFiles(LogLevel::error, kept ? file + "; kept as " + kept->string()
                                           : file + " and cannot be kept aside: " +
                                                 std::generic_category().message(why));
        }
        saved_ = std::move(read.groups);
    }
    return *saved_;
}

void Controller::save() {
    SavedGroups& groups = saved();
    for (const auto& [space, deck] : decks) {
        auto key = spaceKey.find(space);
        if (key == spaceKey.end()) {
            continue;
        }
        groups[key->second] = savedCards(deck, windows.keys(deck.allWindows()));
    }
    std::string problem;
    const bool written = store.save(groups, &problem);
    if (written != saveFailed) {
        return;
    }
    // Once per run of failures, not once per save: a read-only disk fails every deck change.
    saveFailed = !written;
    if (saveFailed) {
        logFiles(LogLevel::error, "cannot save the groups to " + store.url.string() + ": " +
                                      problem + "; changes are kept until a save succeeds");
    } else {
        logFiles(LogLevel::notice, "groups saved again to " + store.url.string());
    }
    if (onSaveFailedChange) {
        onSaveFailedChange();
    }
}

void Controller::restoreSaved(Deck& deck, const std::string& key,
                              const std::vector<WindowNumber>& present) {
    const SavedGroups& groups = saved();
    auto found = groups.find(key);
    static const std::vector<SavedCard> none;
    restore(deck, found == groups.end() ? none : found->second, windows.keys(present));
    // The file's own spacing is taken only within what a drag could set on this screen.
    const Rect area = usableArea();
    for (Card& card : deck.cards) {
        limitCardSpacing(card, area);
    }
}

Spacing Controller::spacing() {
    return Spacing{gap, margin, marginY()};
}

bool Controller::isDesktop(SpaceId space) {
    return platform_.windowServices.spaceType(windows.connection(), space) == spaces::desktopType;
}

Rect Controller::usableArea() {
    return windows.axRect(windows.display.visibleFrame);
}

Card* Controller::currentCard(SpaceId space) {
    auto deck = decks.find(space);
    if (deck == decks.end() || deck->second.current < 0 ||
        deck->second.current >= static_cast<int>(deck->second.cards.size())) {
        return nullptr;
    }
    return &deck->second.cards[static_cast<std::size_t>(deck->second.current)];
}

void Controller::place(WindowNumber window, const Rect& frame, std::optional<Rect> previous,
                       bool centered, bool latestOnly) {
    placedUntil[window] = now() + echoPeriod;
    windows.place(window, frame, previous, centered, latestOnly);
}

void Controller::logDeck(const std::string& message) {
    platform_.log.log(logSubsystem, logcategory::deck, LogLevel::info, message);
}

void Controller::logFiles(LogLevel level, const std::string& message) {
    platform_.log.log(logSubsystem, logcategory::deck, level, message);
}

} // namespace vesk
