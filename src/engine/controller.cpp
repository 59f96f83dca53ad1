// Controller construction, start-up subscriptions, synchronisation and the small read-only
// properties.
#include "engine/controller.h"

#include "persistence/damaged_file.h"
#include "persistence/deck_restore.h"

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
        // One entry that is not a string discards the whole list: "a" followed by 3 gives an empty
        // set, not just "a".
        if (!text) {
            return {};
        }
        result.insert(std::move(*text));
    }
    return result;
}

} // namespace

Controller::Controller(const Platform& platform, GroupStore groups)
    : windows_(platform)
    , watcher_(platform.windowSystem, platform.workspace)
    , strip_(platform.ui)
    , grid_(platform.ui, platform.screens)
    , grab_(platform.ui, platform.screens)
    , store_(std::move(groups))
    , platform_(platform)
    , self_(std::make_shared<Controller*>(this)) {
    gap_ = spacingPreference(platform_.defaults, "gap", maximumGap).value_or(defaultSpacing);
    margin_ = spacingPreference(platform_.defaults, "margin", maximumGlobalMargin)
                  .value_or(defaultSpacing);
    windows_.excludedApps = stringSetPreference(platform_.defaults, "excludedApps");
    connectOverlays();
}

void Controller::connectOverlays() {
    strip_.onClick = weakly([](Controller& self, int row) { self.pick(row); });
    strip_.onDragStart = weakly([](Controller& self, int row) { self.dragStarted(row); });
    // Holds only the drop grid: following the pointer needs nothing else.
    strip_.onDragMove = [&grid = grid_] { grid.update(); };
    strip_.onDrop = weakly([](Controller& self) { self.dropped(); });
    grab_.onDragStart = weakly([](Controller& self, int slot) { self.grabStarted(slot); });
    grab_.onDragMove = weakly([](Controller& self) { self.grabMoved(); });
    grab_.onDrop = weakly([](Controller& self) { self.grabDropped(); });
    grab_.onAdjustBegin = weakly([](Controller& self) { self.beginAdjust(); });
    grab_.onAdjustEnd = weakly([](Controller& self) { self.endAdjust(); });
    grab_.onAdjust = weakly([](Controller& self, const SpacingZone::Kind& kind, Vector grow) {
        self.adjustSpacing(kind, grow);
    });
}

Controller::~Controller() {
    self_.reset();
    pendingSync_.cancel();
    stripHide_.cancel();
    resizeSettle_.cancel();
    resizeTick_.cancel();
    absenceCheck_.cancel();
    reparkCheck_.cancel();
    windows_.onNewWindow = nullptr;
    watcher_.onMove = nullptr;
    watcher_.onScreensChanged = nullptr;
    watcher_.onChange = nullptr;
    watcher_.onResize = nullptr;
    watcher_.onDestroyed = nullptr;
    // The strip's drag-move callback refers to the grid, which goes first.
    strip_.onDragMove = nullptr;
}

void Controller::start() {
    spaceChanges_ = platform_.workspace.onActiveSpaceChanged(weakly([](Controller& self) {
        self.platform_.dispatch.after(spaceChangeDelay,
                                      self.weakly([](Controller& c) { c.sync(); }));
    }));
    activations_ = platform_.workspace.onApplicationActivated(
        weakly([](Controller& self, const RunningApplication& app) {
            self.watcher_.watch(app);
            if (self.now() > self.quietUntil_) {
                // Not the echo of a show: the focus moved (a click, a task bar), so a parked
                // window it went to picks its card even when a show focused it earlier.
                self.focusTrail_.clear();
                self.sync(app.pid);
            } else {
                self.syncAfterQuiet();
            }
        }));
    windows_.onNewWindow = weakly([](Controller& self, WindowNumber window, ProcessId pid) {
        self.watcher_.watchWindow(window, pid);
    });
    watcher_.onChange = weakly([](Controller& self, ProcessId pid) { self.appChanged(pid); });
    watcher_.onResize =
        weakly([](Controller& self, WindowNumber window) { self.windowResized(window); });
    watcher_.onDestroyed =
        weakly([](Controller& self, ProcessId pid) { self.windowDestroyed(pid); });
    watcher_.onMove =
        weakly([](Controller& self, WindowNumber window) { self.windowMoved(window); });
    watcher_.onScreensChanged = weakly([](Controller& self) { self.screensChanged(); });
    watcher_.start();
    sync();
}

void Controller::sync(std::optional<ProcessId> activated) {
    aimUnlessHolding(activated ? windows_.focusedScreen(*activated) : std::nullopt);
    // The card on screen before the refresh: only while refresh leaves it as it was do its
    // windows still stand at its frames. A card that refresh has just made (a first start, a
    // saved grouping, a window that may come in parked) or that lost a window has not been laid
    // out yet, even when the visible set already equals its windows.
    std::optional<Card> before;
    if (const Card* card = currentCard(windows_.activeSpace())) {
        before = *card;
    }
    auto space = refresh(activated);
    if (!space) {
        return;
    }
    if (now() > quietUntil_) {
        reparkEscaped(*space);
    }
    const Card* card = currentCard(*space);
    if (card == nullptr) {
        return;
    }
    auto shown = visible_.find(*space);
    if (shown != visible_.end() &&
        shown->second == std::set<WindowNumber>(card->windows.begin(), card->windows.end()) &&
        before == *card) {
        return;
    }
    present(*space);
}

std::string Controller::status() const {
    auto deck = decks_.find(windows_.activeSpace());
    if (deck == decks_.end() || deck->second.cards.empty()) {
        return "Kart yok";
    }
    return "Kart " + std::to_string(deck->second.current + 1) + " / " +
           std::to_string(deck->second.cards.size());
}

double Controller::marginY() {
    if (!marginY_) {
        marginY_ =
            spacingPreference(platform_.defaults, "marginY", maximumGlobalMargin).value_or(margin_);
    }
    return *marginY_;
}

SavedGroups& Controller::saved() {
    if (!saved_) {
        GroupStore::Read read = store_.read();
        if (read.damaged) {
            // The first save would replace it: what it held stays beside it for the user.
            const auto kept = keepDamaged(store_.url, platform_.dispatch.date());
            const int why = errno;
            const std::string file = "groups file " + store_.url.string() + " is damaged";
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
    for (const auto& [space, deck] : decks_) {
        auto key = spaceKey_.find(space);
        if (key == spaceKey_.end()) {
            continue;
        }
        groups[key->second] = savedCards(deck, windows_.keys(deck.allWindows()));
    }
    std::string problem;
    const bool written = store_.save(groups, &problem);
    if (written != saveFailed_) {
        return;
    }
    // Once per run of failures, not once per save: a read-only disk fails every deck change.
    saveFailed_ = !written;
    if (saveFailed_) {
        logFiles(LogLevel::error, "cannot save the groups to " + store_.url.string() + ": " +
                                      problem + "; changes are kept until a save succeeds");
    } else {
        logFiles(LogLevel::notice, "groups saved again to " + store_.url.string());
    }
    if (saveFailedChanged_) {
        saveFailedChanged_();
    }
}

void Controller::restoreSaved(Deck& deck, const std::string& key,
                              const std::vector<WindowNumber>& present) {
    const SavedGroups& groups = saved();
    auto found = groups.find(key);
    static const std::vector<SavedCard> none;
    restore(deck, found == groups.end() ? none : found->second, windows_.keys(present));
    // The file's own spacing is taken only within what a drag could set on this screen.
    const Rect area = usableArea();
    for (Card& card : deck.cards) {
        limitCardSpacing(card, area);
    }
}

Spacing Controller::spacing() {
    return Spacing{gap_, margin_, marginY()};
}

bool Controller::isDesktop(SpaceId space) {
    return platform_.spaces.isDesktop(space);
}

Rect Controller::usableArea() {
    return windows_.axRect(windows_.display.visibleFrame);
}

Card* Controller::currentCard(SpaceId space) {
    auto deck = decks_.find(space);
    if (deck == decks_.end() || deck->second.current < 0 ||
        deck->second.current >= static_cast<int>(deck->second.cards.size())) {
        return nullptr;
    }
    return &deck->second.cards[static_cast<std::size_t>(deck->second.current)];
}

void Controller::place(WindowNumber window, const Rect& frame, std::optional<Rect> previous,
                       PlaceOptions options) {
    placedUntil_[window] = now() + echoPeriod;
    windows_.place(window, frame, previous, options);
}

void Controller::logDeck(const std::string& message) {
    platform_.log.log(logSubsystem, logcategory::deck, LogLevel::info, message);
}

void Controller::logFiles(LogLevel level, const std::string& message) {
    platform_.log.log(logSubsystem, logcategory::deck, level, message);
}

} // namespace vesk
