// Controller: the engine. One deck per desktop space, the current card on screen and the others
// parked, card switching, the strip, resizes, grab mode, spacing and saving.
#pragma once

#include "engine/deck_command.h"
#include "engine/spacing_drag.h"
#include "model/card.h"
#include "model/deck.h"
#include "model/geometry.h"
#include "model/ids.h"
#include "model/layout.h"
#include "model/spacing_zone.h"
#include "overlays/drop_grid.h"
#include "overlays/grab_layer.h"
#include "overlays/strip.h"
#include "persistence/group_store.h"
#include "persistence/saved_card.h"
#include "platform/platform.h"
#include "platform/subscription.h"
#include "platform/work_item.h"
#include "scene/image.h"
#include "windowsystem/app_watcher.h"
#include "windowsystem/window_server.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk {

/// The engine of the program, created once by the application shell and started once the
/// window system lets it move other programs' windows.
///
/// It follows the window list of the active space, folds it into that space's deck, shows the
/// current card (placing its windows at their frames, focusing one) and parks the windows of
/// the other cards. Everything runs on the main thread; window writes are queued on the
/// `WindowServer`'s writer. Every delay is a `Dispatch` work item and every time stamp comes
/// from `Dispatch::now()`, so the whole engine runs on virtual time in tests.
///
/// Its state is its own: the shell runs commands (`run`), passes on what the user does (gestures,
/// fn, spacing, pausing) and reads the few values it shows.
class Controller {
public:
    /// Delays and periods, in seconds.
    static constexpr double spaceChangeDelay = 0.15;
    static constexpr double appChangeDelay = 0.1;
    static constexpr double resizeTick = 1.0 / 90;
    static constexpr double quietPeriod = 0.4;
    static constexpr double echoPeriod = 0.4;
    static constexpr double settleDelay = 0.4;
    static constexpr double stripFlash = 0.9;
    /// How long windows that left the list together (two or more in one refresh, or any
    /// within this long after a screen change) keep their cards before they count as closed:
    /// a window manager being replaced unmanages every window and takes them back with the
    /// same ids, and a monitor change moves them off the managed screen until they are laid
    /// out again.
    static constexpr double vanishGrace = 5.0;
    /// A parked window that shows itself again is parked again at most this many times per
    /// showing of its card, and no sooner than this after the check that found it.
    static constexpr int reparkLimit = 3;
    static constexpr double reparkDelay = 0.1;
    /// Spacing used when the preferences hold none (or a value of another type).
    static constexpr double defaultSpacing = 8;

    /// Where a window dropped on the screen in grab mode lands: a layout, its slot and the
    /// frames of that layout for the current card.
    struct ScreenTarget {
        Layout layout = Layout::full;
        int slot = 0;
        std::vector<Rect> frames;
        friend bool operator==(const ScreenTarget&, const ScreenTarget&) = default;
    };

    /// Reads "gap", "margin" and "excludedApps" from the preferences (spacing brought into the
    /// ranges `setSpacing` keeps) and connects the overlays' callbacks. Observes nothing and moves
    /// nothing. The platform must outlive the controller; `store` is the groups file (the user's
    /// own unless told otherwise).
    explicit Controller(const Platform& platform, GroupStore store = GroupStore());
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // ---- Start-up and synchronisation ----

    /// Installs the workspace observers and the application watcher, then lays out the active
    /// space for the first time. Called once.
    void start();

    /// The common reaction whenever something may have changed: aims at the screen of the
    /// activated application (or the pointer's), refreshes, and presents the current card
    /// unless exactly it is already on screen: its windows are the visible ones and the refresh
    /// left the card as it was (a card it just made or that lost a window is laid out).
    void sync(std::optional<ProcessId> activated = std::nullopt);

    /// "Kart 2 / 5" for the active space's deck, "Kart yok" without cards.
    std::string status() const;

    /// The global vertical margin: the "marginY" preference (within 0 ... 120) on first use,
    /// else `margin`.
    double marginY();

    // ---- Refresh and presentation ----

    /// Folds the active space's window list into its deck (restoring the saved grouping the
    /// first time the space is seen). Absent while paused, on a space that is not an ordinary
    /// desktop, or when the window list cannot be read (the deck is then left as it was).
    /// Never moves a window.
    std::optional<SpaceId> refresh(std::optional<ProcessId> activated = std::nullopt);

    /// Queues one `show` for the next turn of the main loop; further requests before it runs
    /// are dropped.
    void present(SpaceId space);

    /// Shows the space's current card now: places its windows, focuses one, parks the other
    /// visible windows. Nothing for a space that is no longer active.
    void show(SpaceId space);

    /// Places the current card's windows at their frames; `live` while a spacing control is
    /// dragged (only the newest frame per window is written, single windows not re-centred).
    void relayout(SpaceId space, bool live);

    /// Redraws the grab layer over the current card while fn is held, hides it otherwise.
    void showGrab(SpaceId space);

    /// Makes the managed form of screen the one the controller works on.
    void aim(const std::optional<Screen>& screen);
    /// Aims at the pointer's screen (see WindowServer::managedAtPointer).
    void aimAtPointer();

    /// Aims at `preferred`, or the pointer's screen without one, unless fn is held: while it is,
    /// the screen grab mode chose stays.
    void aimUnlessHolding(const std::optional<Screen>& preferred = std::nullopt);

    /// Runs a user's command on the active space's deck, aimed at the pointer's screen unless
    /// fn is held; a command that changes the deck saves it and presents the card. True when
    /// the deck changed (for next and previous: the current card).
    bool run(DeckCommand command);

    /// Moves the current card by n without wrap-around (a gesture's step; no refresh first);
    /// true when it changed.
    bool step(int n);

    /// Makes the card at index current (a click on a strip row).
    void pick(int index);

    /// One frame per slot of the card's layout (or its place) on the usable area `in`, with the
    /// card's effective spacing: what the grab layer outlines and resizes measure against.
    std::vector<Rect> slotFrames(const Card& card, const Rect& in);

    /// One frame per window of the card: its slot's frame, and for the windows past the last
    /// slot (a card of more than four windows, only from a hand-edited groups file) the last
    /// slot's frame, so that no window of a card on screen is left parked.
    std::vector<Rect> windowFrames(const Card& card, const Rect& in);

    /// The global spacing (gap, margin, marginY).
    Spacing spacing();

    // ---- The strip ----

    /// One strip row per card, in deck order: layout, split and each window's application icon.
    std::vector<Strip::Card> stripCards(const Deck& deck) const;

    /// Shows the strip for the space's deck: with two or more cards, or any card while fn is
    /// held.
    void showStrip(SpaceId space);

    /// Shows the strip of the pointer's screen for 0.9 s after the last call.
    void flashStrip();

    // ---- Parking and restoring ----

    /// Puts every parked window of every space back at its card's frame; afterwards every
    /// window counts as on screen.
    void restoreAll();

    /// Pausing restores every window and then stops refreshing and presenting; resuming
    /// synchronises. Asking for the current state does nothing.
    void setPaused(bool paused);

    // ---- Application and resize events ----

    /// Something changed in application pid's windows: one synchronisation 0.1 s after the
    /// last change of the active application; background applications are ignored. Within
    /// the quiet period after a show it waits for the period to pass and then synchronises only
    /// when windows came or went.
    void appChanged(ProcessId pid);

    /// A window of application pid was destroyed: one synchronisation 0.1 s later, whichever
    /// application owned it, so that its card closes the gap (under the same quiet-period rule).
    void windowDestroyed(ProcessId pid);

    /// A window moved or changed state: a parked window of the active space that shows itself
    /// again is parked again (see `reparkLimit`), 0.1 s after the first such event.
    void windowMoved(WindowNumber window);

    /// The screens changed: windows that leave the list meanwhile keep their cards for
    /// `vanishGrace`, the current card is laid out again and the others are parked anew on
    /// the managed screen.
    void screensChanged();

    /// A window was resized: unless it is the echo of the engine's own placement, its split is
    /// applied on the next coalescing tick.
    void windowResized(WindowNumber window);

    /// Moves the current card's split to follow the resized window's edge, lays out its
    /// neighbours at once and snaps the window itself 0.4 s after the last resize.
    void applyResize(WindowNumber window);

    // ---- Gestures ----

    /// A card gesture began: aims at the pointer's screen, refreshes and shows the strip.
    void beginGesture();

    /// A card gesture ended: the strip goes unless fn is held.
    void endGesture();

    // ---- Grab mode ----

    /// fn is held: the strip takes the mouse and the grab layer covers the current card.
    void beginHold();

    /// fn was released: the strip and the grab layer go, unless a card or window is being
    /// dragged; a spacing drag ends (laid out and saved) with them.
    void endHold();

    /// A strip row is dragged onto the screen: shows the slots the current card would have
    /// with that card joined, unless the two would hold more than four windows.
    void dragStarted(int row);

    /// The strip drag ended: joins the dragged card into the current card at the hovered slot.
    void dropped();

    /// A window is dragged out of a slot of the grab layer.
    void grabStarted(int slot);

    /// The grabbed window moved: marks the strip row under the pointer or shows the screen
    /// target's slots.
    void grabMoved();

    /// The grabbed window was dropped: onto a slot of the screen, a strip row, or the new-card
    /// row.
    void grabDropped();

    /// The layout and slot the grabbed window would take when dropped at a screen point
    /// (bottom-left origin); absent outside the usable area or without a grabbed window.
    std::optional<ScreenTarget> screenTarget(Point point);

    // ---- Spacing and exclusion ----

    /// A spacing drag began: remembers the current card's effective spacing.
    void beginAdjust();

    /// A spacing drag moved: sets the current card's own gap or margins live and shows the
    /// value.
    void adjustSpacing(const SpacingZone::Kind& kind, Vector grow);

    /// A spacing drag ended: lays the card out for good and saves.
    void endAdjust();

    /// Sets the global spacing (rounded to whole points, gap 0...80, margins 0...120), stores
    /// it in the preferences and lays out the current card live.
    void setSpacing(double gap, double margin, double marginY);

    /// Starts or stops managing the windows of an application; its parked windows are put
    /// back before it stops being managed.
    void setExcluded(const std::string& applicationId, bool excluded);

    // ---- Saving ----

    /// Writes the groupings of every space that has a key to the groups file. The first save
    /// that fails logs why and sets `saveFailed()`; the next one that succeeds clears it.
    void save();

    /// The saved groupings of every space ever seen, read from the groups file on first use
    /// (empty when it cannot be read). A damaged file is first renamed aside
    /// (groups.json.damaged-<time>), with a log line, so that no save replaces it.
    SavedGroups& saved();

    /// The last save did not write the groups file: the decks hold changes the file lacks.
    bool saveFailed() const { return saveFailed_; }
    /// `changed` is called whenever `saveFailed()` changes (one observer; a later call replaces
    /// it).
    void onSaveFailedChange(std::function<void()> changed) {
        saveFailedChanged_ = std::move(changed);
    }

    // ---- What the shell reads ----

    /// One deck per space seen.
    const std::map<SpaceId, Deck>& decks() const { return decks_; }
    /// fn is held: grab mode is on.
    bool holding() const { return holding_; }
    /// No refresh, no presentation, resizes ignored.
    bool paused() const { return paused_; }
    /// Global space between windows and horizontal edge margin, points.
    double gap() const { return gap_; }
    double margin() const { return margin_; }

    /// The window list, spaces, screens and placement.
    WindowServer& windows() { return windows_; }
    const WindowServer& windows() const { return windows_; }
    /// The application and window observers.
    const AppWatcher& watcher() const { return watcher_; }
    /// The card strip, the drop slots of a drag and the grab-mode overlay.
    Strip& strip() { return strip_; }
    DropGrid& grid() { return grid_; }
    GrabLayer& grab() { return grab_; }

private:
    friend struct ControllerProbe; // the tests' access to the state

    /// Makes managed, a screen the window server chose to manage, the one worked on.
    void aimAtManaged(Screen managed);

    // ---- The engine's state ----

    /// Global space between windows and horizontal edge margin, points.
    double gap_ = defaultSpacing;
    double margin_ = defaultSpacing;

    /// The window list, spaces, screens and placement.
    WindowServer windows_;
    /// Application and window observers.
    AppWatcher watcher_;
    /// The card strip.
    Strip strip_;
    /// The drop slots of a strip drag or a window drag.
    DropGrid grid_;
    /// The grab-mode overlay.
    GrabLayer grab_;

    /// Window being dragged in the grab layer.
    std::optional<WindowNumber> grabbed_;
    /// The current card's effective spacing when the last spacing drag began.
    std::optional<SpacingStart> spacingStart_;
    /// fn is held: grab mode is on.
    bool holding_ = false;
    /// First window of the card being dragged out of the strip.
    std::optional<WindowNumber> dragSource_;
    /// The saved groups file.
    GroupStore store_;
    /// The last save did not write the groups file.
    bool saveFailed_ = false;
    std::function<void()> saveFailedChanged_;

    /// One deck per space seen; removed only when another space takes it over.
    std::map<SpaceId, Deck> decks_;
    /// Per space, the windows on screen (not parked) as far as the engine knows.
    std::map<SpaceId, std::set<WindowNumber>> visible_;
    /// Per space, its persistent key, filled on the space's first refresh.
    std::map<SpaceId, std::string> spaceKey_;
    /// Per space, the screen it was last refreshed for.
    std::map<SpaceId, Screen> spaceScreen_;
    /// The window to focus when the current card is shown next.
    std::optional<WindowNumber> focused_;
    /// The windows the focus may be on by the engine's own doing: the one refresh read last and
    /// each one a show focused since (a show drops the other windows of its target's
    /// application, which moves the focus among its own). A window that takes no focus leaves
    /// it on the one before, parked by then; a refresh that finds it there keeps the card on
    /// screen current.
    std::set<WindowNumber> focusTrail_;
    /// The window the system said has the focus at the last refresh outside the quiet period,
    /// until the program asks for the focus itself: a show does not ask for it again.
    std::optional<WindowNumber> systemFocus_;
    /// A presentation is queued on the main queue.
    bool showScheduled_ = false;
    /// Delayed synchronisation after an application change.
    WorkItem pendingSync_;
    /// Until then, activations do not synchronise and refresh leaves `focused` alone.
    double quietUntil_ = 0;
    /// No refresh, no presentation, resizes ignored.
    bool paused_ = false;
    /// Delayed hiding of the strip.
    WorkItem stripHide_;
    /// Per window, until when its resize notifications are the echo of a placement.
    std::unordered_map<WindowNumber, double> placedUntil_;
    /// Windows of a deck the list no longer holds that keep their cards meanwhile, with the
    /// time they were first missed.
    std::map<WindowNumber, double> missingSince_;
    /// Windows shown out of a park whose return the list has not confirmed yet: while the
    /// window system has one minimized, the minimize is still the park's.
    std::set<WindowNumber> revealing_;
    /// When the screens last changed.
    std::optional<double> screensChangedAt_;
    /// The synchronisation that confirms held windows gone once their grace has passed.
    WorkItem absenceCheck_;
    /// The check for parked windows that show themselves again, while one is queued.
    WorkItem reparkCheck_;
    /// Per window, the parks done again since its card was last shown; past the limit the
    /// window is left where it put itself.
    std::map<WindowNumber, int> reparks_;
    /// Delayed snapping of a window the user resized.
    WorkItem resizeSettle_;
    /// Window whose resize waits for the coalescing tick.
    std::optional<WindowNumber> pendingResize_;

    /// A callable that runs f on the controller while it lives and does nothing afterwards.
    template <typename F>
    auto weakly(F f) {
        return [alive = std::weak_ptr<Controller*>(self_), f = std::move(f)](auto&&... args) {
            if (auto self = alive.lock()) {
                f(**self, std::forward<decltype(args)>(args)...);
            }
        };
    }

    double now() { return platform_.dispatch.now(); }
    /// True when the active space is an ordinary desktop.
    bool isDesktop(SpaceId space);
    /// The usable area of the managed screen, top-left origin.
    Rect usableArea();
    /// The current card of a space's deck; null when there is none.
    Card* currentCard(SpaceId space);
    void place(WindowNumber window, const Rect& frame, std::optional<Rect> previous = std::nullopt,
               PlaceOptions options = {});
    void logDeck(const std::string& message);
    /// A line about the groups file.
    void logFiles(LogLevel level, const std::string& message);
    /// Regroups a space's fresh deck after the cards saved under its key, their own spacing
    /// limited as a drag on the usable area would limit it.
    void restoreSaved(Deck& deck, const std::string& key, const std::vector<WindowNumber>& present);
    void connectOverlays();
    void hideGrid();
    void hideStripAfterDrag();
    /// Unless fn is held aims at the pointer's screen, refreshes and applies `change` to the
    /// active space's deck, saving and presenting when it changed it; true then.
    bool changeDeck(const std::function<bool(Deck&)>& change);
    /// Moves the current card by delta places; the strip flashes whatever happened.
    bool reorder(int delta);
    std::optional<Image> iconOf(WindowNumber window) const;

    /// Asked to synchronise within the quiet period after a show: the change behind it may be
    /// the echo of the show's own focusing, which the period is there to ignore, or a window
    /// that opened or closed meanwhile, which must not wait for some later, unrelated event.
    /// Once the period has passed, synchronises if the window list no longer matches the deck.
    void syncAfterQuiet();
    /// The active application's pid, if there is one.
    std::optional<ProcessId> activePid() const;
    /// The active space's managed windows are not those of its deck.
    bool windowListChanged();

    /// Of the deck's windows that the list no longer holds, those that keep their cards for
    /// now: windows minimized by a park or a return in progress, and windows that left
    /// together or after a screen change, until their grace has passed.
    std::vector<WindowNumber> heldAbsent(SpaceId space, const std::vector<WindowNumber>& before,
                                         const std::set<WindowNumber>& present);
    /// Parks again the parked windows of the space's deck that show themselves on screen.
    void reparkEscaped(SpaceId space);
    /// The check that `windowMoved` queues: reads the list and parks again, once the quiet
    /// period of the last show has passed.
    void checkParks();
    /// A window taken into one space's deck leaves every other deck: no window is in two.
    void leaveOtherDecks(SpaceId space, const std::vector<WindowNumber>& taken);
    /// A space seen for the first time whose key another space held before (the same display
    /// renamed, as a monitor split or removal does) takes that space's deck over.
    bool takeOverDeck(SpaceId space, const std::string& key);

    /// Puts back every parked window for which the predicate holds.
    void unpark(const std::function<bool(WindowNumber)>& predicate);
    void settle(SpaceId space, WindowNumber window, Rect area);

    Platform platform_;
    std::optional<double> marginY_;
    std::optional<SavedGroups> saved_;
    Subscription spaceChanges_;
    Subscription activations_;
    WorkItem resizeTick_;
    /// What weak callbacks lock; reset first on destruction.
    std::shared_ptr<Controller*> self_;
};

} // namespace vesk
