// WindowServer: the one object through which the system sees, places, parks and focuses windows.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "persistence/window_key.h"
#include "platform/platform.h"
#include "windowsystem/latest_frames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vesk {

template <typename Job>
class JobBatch;
struct ParkJob;
struct PlacementJob;

/// Which windows are managed, which space and screen they are on, and the writer queue that
/// moves them.
///
/// Everything is called on the main thread. Reads are synchronous; `place`, `park` and `focus`
/// queue their accessibility writes on a serial writer queue and return at once. The only state
/// the writer shares with the main thread is the table of pending live frames, behind a mutex.
///
/// Rectangles are in top-left-origin points (window list, accessibility, card geometry) unless
/// they are a `Screen`'s frames, which are bottom-left origin; `axRect` converts between the two.
class WindowServer {
public:
    /// Minimum size of a managed window, in points.
    static constexpr double minimumWidth = 100;
    static constexpr double minimumHeight = 60;
    /// How long a window found not to be a standard window stays out of `list()`, in seconds.
    static constexpr double rejectionAge = 3.0;
    /// The process-wide accessibility timeout set at creation, in seconds.
    static constexpr double messagingTimeout = 0.3;

    /// Takes the connection, makes the writer queue "com.halvorin.vesk.ax", manages the first
    /// screen (or an empty screen when there is none) and sets the process-wide 0.3 s
    /// accessibility timeout. The platform must outlive the object.
    explicit WindowServer(const Platform& platform);
    ~WindowServer();
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

    // ---- Fields the owner reads or assigns ----

    /// The window-server connection, obtained once; for the space-type test.
    Connection connection() const { return connection_; }

    /// The accessibility element of every window recorded as a standard window. Entries are
    /// never removed during a run.
    const std::unordered_map<WindowNumber, Element>& elements() const { return elements_; }

    /// The process owning each window of `elements()`; exactly the same keys.
    const std::unordered_map<WindowNumber, ProcessId>& owners() const { return owners_; }

    /// When each window was last found not to be manageable (monotonic seconds).
    const std::unordered_map<WindowNumber, double>& rejected() const { return rejected_; }

    /// Called once for each window newly recorded in `elements()`, during `list()`.
    std::function<void(const Element& window, ProcessId pid)> onNewWindow;

    /// Bundle identifiers whose windows are never managed; the next `list()` uses new values.
    std::unordered_set<std::string> excludedApps;

    /// The screen whose windows are managed; the owner assigns it (see `managed`).
    Screen display;

    // ---- Enumeration ----

    /// The managed windows on `display` in the current space, frontmost first. Walks the
    /// accessibility windows of applications that own a candidate not seen before (calling
    /// `onNewWindow` for each new standard window) and stamps non-standard ones as rejected.
    /// Absent when the window list cannot be read (a stalled server): that is no empty desktop,
    /// and nothing is recorded or stamped.
    std::optional<std::vector<WindowNumber>> list();

    /// The persistent key of each given window that has one: a window needs an owner with a
    /// bundle identifier; an unreadable title is "".
    std::unordered_map<WindowNumber, WindowKey>
    keys(const std::vector<WindowNumber>& windows) const;

    /// The owning application's icon for each given window, in order; absent when the window
    /// has no owner or the application is gone. Always as many entries as windows.
    std::vector<std::optional<Image>> icons(const std::vector<WindowNumber>& windows) const;

    /// The window with keyboard focus in application pid, or in the frontmost application when
    /// pid is absent; absent when there is none or it cannot be read.
    std::optional<WindowNumber> focusedWindow(std::optional<ProcessId> pid = std::nullopt) const;

    // ---- Spaces and displays ----

    /// The space shown on `display`; the platform's active space when the spaces structure does
    /// not say.
    SpaceId activeSpace() const;

    /// The name of `activeSpace()` that survives restarts: its index among the display's spaces,
    /// prefixed by the display identifier and "/" on a screen other than the primary. Absent
    /// when the display or the space cannot be found.
    std::optional<std::string> activeSpaceKey() const;

    /// The screen holding most of a managed window; absent without an element, on a failed read
    /// or when the window is off every screen.
    std::optional<Screen> screen(WindowNumber window) const;

    /// The screen holding most of application pid's focused window.
    std::optional<Screen> focusedScreen(ProcessId pid) const;

    /// Converts between the bottom-left and top-left conventions (its own inverse):
    /// y' = H - maxY, H being maxY of the primary screen's frame (0 without screens).
    Rect axRect(const Rect& rect) const;

    /// The screen under the pointer; absent when it is on none.
    std::optional<Screen> mouseScreen() const;

    /// The screen to manage for a wished one: the wished screen when it is attached and the
    /// spaces structure lists at least two displays, otherwise the primary screen.
    Screen managed(const std::optional<Screen>& wished) const;

    // ---- Placement ----

    /// Queues giving window the frame. With previous, only what changed is written; centered
    /// re-centres the window on frame when the application kept it more than a point larger;
    /// latestOnly (live mode) coalesces with pending live frames of the window, writing
    /// position and size of the newest one. Nothing happens for a window without an element.
    void place(WindowNumber window, const Rect& frame, std::optional<Rect> previous, bool centered,
               bool latestOnly);

    /// Queues moving window almost entirely off `display`, one point of it left on the
    /// display's bottom edge, with up to three attempts. Logs and does nothing for a window
    /// without an element.
    void park(WindowNumber window);

    /// Queues raising window, making it main and its application frontmost; needs an element
    /// and an owner.
    void focus(WindowNumber window);

    /// The window's current frame, read synchronously; absent without an element or on a
    /// failed read.
    std::optional<Rect> frame(WindowNumber window) const;

    /// Returns once every job queued before the call has finished. The only place where the
    /// main thread waits for the writer.
    void flush();

    /// While one lives, the writer jobs asked for are held back and queued in order when the
    /// last one ends (or at a flush). Writes asked for together so reach the writer as whole
    /// batches: an idle writer would take the first placement or park before the rest was
    /// asked, and a park left for a batch of its own waits for the read-back of the one before.
    /// The screens are read once for all the parks asked meanwhile.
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
    struct Candidate {
        WindowNumber id = 0;
        ProcessId pid = 0;
    };

    bool loadWindows(ProcessId pid);
    std::optional<Value::Dictionary> displaySpaces() const;
    std::optional<Screen> screenCovering(const Rect& rect) const;
    std::optional<Screen> screenOfElement(const Element& window) const;
    std::vector<Rect> otherScreenFrames(const std::vector<Screen>& screens, double top) const;
    /// Queues a job other than a park or placement on the writer; later ones start new batches.
    void queue(std::function<void()> job);
    /// Parks and placements asked for from now on start batches of their own.
    void closeBatches();
    /// Hands a job to the writer, or keeps it while writes are held.
    void post(std::function<void()> job);
    /// Queues the jobs held so far, in order.
    void release();
    /// The screens for a park: read once while writes are held.
    std::vector<Screen> parkScreens();

    Platform platform_;
    Connection connection_ = 0;
    std::unordered_map<WindowNumber, Element> elements_;
    std::unordered_map<WindowNumber, ProcessId> owners_;
    std::unordered_map<WindowNumber, double> rejected_;
    /// Shared with queued drain jobs, which may outlive a call but never the queue.
    std::shared_ptr<LatestFrames> latest_;
    /// The parks or placements of the last job queued, while it was a park or placement job:
    /// later ones of the same kind join them until the job starts or another job is queued.
    std::shared_ptr<JobBatch<ParkJob>> openParks_;
    std::shared_ptr<JobBatch<PlacementJob>> openPlacements_;
    /// The windows in `openPlacements_`.
    std::unordered_set<WindowNumber> batchedPlacements_;
    /// Live `WriteHold`s, the jobs they keep back and the screens read for parks meanwhile.
    int holds_ = 0;
    std::vector<std::function<void()>> held_;
    std::optional<std::vector<Screen>> heldScreens_;
    /// Declared last so that it goes first: no job outlives the state it was given.
    std::unique_ptr<SerialQueue> writer_;
};

} // namespace vesk
