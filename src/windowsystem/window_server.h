// WindowServer: the one object through which the system sees, places, parks and focuses windows.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "persistence/window_key.h"
#include "platform/platform.h"
#include "windowsystem/latest_frames.h"
#include "windowsystem/write_batch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vesk {

/// How a placement is written.
struct PlaceOptions {
    /// Re-centre the window on its frame when the window system confirms it more than a point
    /// larger (a window that keeps a minimum size).
    bool centered = false;
    /// Live mode: coalesce with the window's pending live frames, writing position and size of
    /// the newest one.
    bool latestOnly = false;
};

/// Which windows are managed, which space and screen they are on, and the writer queue that
/// moves them.
///
/// Everything is called on the main thread. Reads are synchronous; `place`, `park` and `focus`
/// queue their writes on a serial writer queue, which hands them to the window system as
/// transactions, and return at once. The writer shares with the main thread only the table of
/// pending live frames and the open batch, each behind its mutex.
///
/// Rectangles are in top-left-origin points (window frames, card geometry) unless they are a
/// `Screen`'s frames, which are bottom-left origin; `axRect` converts between the two.
class WindowServer {
public:
    /// Minimum size of a managed window, in points.
    static constexpr double minimumWidth = 100;
    static constexpr double minimumHeight = 60;
    /// How long a window found not to be a standard window stays out of `list()`, in seconds.
    static constexpr double rejectionAge = 3.0;
    /// How long any call to the window system waits, set at creation, in seconds.
    static constexpr double timeout = 0.3;
    /// How much of a window may stand on the screens without it counting as showing, in
    /// square points: what a park in a corner leaves is far less.
    static constexpr double showingArea = 100;

    /// Makes the writer queue "com.halvorin.vesk.ax", manages the first screen (or an empty
    /// screen when there is none) and sets the window system's 0.3 s timeout. The platform must
    /// outlive the object.
    explicit WindowServer(const Platform& platform);
    ~WindowServer();
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // ---- Fields the owner reads or assigns ----

    /// The process owning every window recorded as an ordinary window: the windows this object
    /// places, parks and focuses. Entries are never removed during a run.
    const std::unordered_map<WindowNumber, ProcessId>& owners() const { return owners_; }

    /// When each window was last found not to be manageable (monotonic seconds).
    const std::unordered_map<WindowNumber, double>& rejected() const { return rejected_; }

    /// Called once for each window newly recorded in `owners()`, during `list()`.
    std::function<void(WindowNumber window, ProcessId pid)> onNewWindow;

    /// Application ids whose windows are never managed; the next `list()` uses new values.
    std::unordered_set<std::string> excludedApps;

    /// The screen whose windows are managed; the owner assigns it (see `managed`).
    Screen display;

    // ---- Enumeration ----

    /// The managed windows on `display` in the current space, frontmost first (parked ones
    /// included). Records each ordinary window seen for the first time (calling `onNewWindow`)
    /// and stamps the other kinds as rejected. Absent when the window system does not answer (a
    /// stalled server): that is no empty desktop, and nothing is recorded or stamped.
    std::optional<std::vector<WindowNumber>> list();

    /// The persistent key of each given recorded window whose application still runs and has
    /// an id: the id and the title as the window system knows them now, or as last listed when
    /// it does not tell (the window is gone, or the server stalls: a save then keeps the
    /// titles).
    std::unordered_map<WindowNumber, WindowKey>
    keys(const std::vector<WindowNumber>& windows) const;

    /// The owning application's icon for each given window, in order; absent when the window
    /// has no owner or the application is gone. Always as many entries as windows.
    std::vector<std::optional<Image>> icons(const std::vector<WindowNumber>& windows) const;

    /// True when the last `list()` found the window showing itself: not minimized and more
    /// than `showingArea` of it on the screens (a park leaves one point).
    bool showsOnScreen(WindowNumber window) const { return showing_.contains(window); }

    /// True when the window's application (as last listed) is one of `excludedApps`.
    bool isExcluded(WindowNumber window) const;

    /// True when the window system knows the window and has it minimized (listed or not).
    bool isMinimized(WindowNumber window) const;

    /// True when the window system still describes the window (listed or not).
    bool isKnown(WindowNumber window) const;

    /// The window with the keyboard focus, when pid is absent or owns it; absent when there is
    /// none, another application has it or it cannot be read.
    std::optional<WindowNumber> focusedWindow(std::optional<ProcessId> pid = std::nullopt) const;

    // ---- Spaces and displays ----

    /// The space shown on `display`; the window system's active space when the displays' spaces
    /// do not say.
    SpaceId activeSpace() const;

    /// The name of `activeSpace()` that survives restarts: its index among the display's spaces,
    /// prefixed by the display's lasting name and "/" on a screen other than the primary.
    /// Absent when the display or the space cannot be found.
    std::optional<std::string> activeSpaceKey() const;

    /// The screen holding most of a recorded window; absent for another window, when the window
    /// system does not know it or when it is off every screen.
    std::optional<Screen> screen(WindowNumber window) const;

    /// The screen holding most of the focused window, when application pid has it.
    std::optional<Screen> focusedScreen(ProcessId pid) const;

    /// Converts between the bottom-left and top-left conventions (its own inverse):
    /// y' = H - maxY, H being maxY of the primary screen's frame (0 without screens).
    Rect axRect(const Rect& rect) const;

    /// The screen under the pointer; absent when it is on none.
    std::optional<Screen> mouseScreen() const;

    /// The screen to manage for a wished one: the wished screen when it is attached and the
    /// window system lists the spaces of at least two displays, otherwise the primary screen.
    Screen managed(const std::optional<Screen>& wished) const;

    /// managed(mouseScreen()), asking where the pointer is only when the answer depends on it
    /// (the spaces of two displays or more): where asking is a round trip to the window server
    /// (X11), a command on one display is spared it.
    Screen managedAtPointer() const;

    // ---- Placement ----

    /// Queues giving window the frame. With previous, only what changed is written. Nothing
    /// happens for a window not recorded.
    void place(WindowNumber window, const Rect& frame, std::optional<Rect> previous = std::nullopt,
               PlaceOptions options = {});

    /// Queues moving window almost entirely off `display`, one point of it left on the
    /// display's bottom edge (the window system may hide it another way), with up to three
    /// attempts. Logs and does nothing for a window not recorded.
    void park(WindowNumber window);

    /// Queues raising window and giving it the keyboard focus (its application becomes
    /// active); nothing for a window not recorded.
    void focus(WindowNumber window);

    /// The window's frame as the window system knows it now (where it was parked for a parked
    /// window); absent for a window not recorded or not known.
    std::optional<Rect> frame(WindowNumber window) const;

    /// Returns once every job queued before the call has finished and the window system has
    /// carried out every write. The only place where the main thread waits for the writer.
    void flush();

    /// While one lives, every placement, focus and park asked for joins one batch, which goes
    /// to the writer when the last hold ends (or at a flush) and to the window system as one
    /// transaction: an idle writer would take the first write before the rest was asked. A
    /// window placed after it was parked in the batch is no longer parked, and the latest frame
    /// or focus asked for a window wins. The screens are read once for all the parks asked
    /// meanwhile.
    class [[nodiscard]] WriteHold {
    public:
        explicit WriteHold(WindowServer& server);
        ~WriteHold();
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;

    private:
        WindowServer& server_;
    };

private:
    std::optional<DisplaySpaces> displaySpaces() const;
    std::optional<Screen> screenCovering(const Rect& rect) const;
    std::optional<Screen> screenOfWindow(WindowNumber window) const;
    /// The window's frame as the window system knows it now; absent when it does not know the
    /// window or reports a frame that is not a number.
    std::optional<Rect> knownFrame(WindowNumber window) const;
    std::vector<Rect> otherScreenFrames(const std::vector<Screen>& screens, double top) const;
    /// Adds a write to the open batch, or to a new one when change declines or the writer took
    /// it. While writes are held every write joins the held batch.
    void write(const std::function<bool(Writes&)>& change);
    /// Queues a job other than a batch on the writer; later writes start a new batch.
    void queue(std::function<void()> job);
    /// Writes asked for from now on start a batch of their own.
    void closeBatch();
    /// Hands a job to the writer, or keeps it while writes are held.
    void post(std::function<void()> job);
    /// Queues the jobs held so far, in order.
    void release();
    /// The screens for a park: read once while writes are held.
    std::vector<Screen> parkScreens();

    Platform platform_;
    std::unordered_map<WindowNumber, ProcessId> owners_;
    /// The key each recorded window was last listed with.
    std::unordered_map<WindowNumber, WindowKey> listed_;
    std::unordered_map<WindowNumber, double> rejected_;
    /// The windows the last listing found showing themselves on the screens.
    std::unordered_set<WindowNumber> showing_;
    /// Shared with queued drain jobs, which may outlive a call but never the queue.
    std::shared_ptr<LatestFrames> latest_;
    /// The writes of the last batch queued, until its job takes them or another job is queued.
    std::shared_ptr<WriteBatch> open_;
    /// Live `WriteHold`s, the jobs they keep back and the screens read for parks meanwhile.
    int holds_ = 0;
    std::vector<std::function<void()>> held_;
    std::optional<std::vector<Screen>> heldScreens_;
    /// Declared last so that it goes first: no job outlives the state it was given.
    std::unique_ptr<SerialQueue> writer_;
};

} // namespace vesk
