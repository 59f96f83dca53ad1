// Desktop: the X session the backend talks to, with the readers, writer and tracker built on
// one shared connection.
#pragma once

#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/client_tracker.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/frames.h"
#include "platform/linux/x11/icon_store.h"
#include "platform/linux/x11/parked_windows.h"
#include "platform/linux/x11/reveal_watch.h"
#include "platform/linux/x11/root_facts.h"
#include "platform/linux/x11/window_facts.h"
#include "platform/linux/x11/window_numbers.h"
#include "platform/linux/x11/window_writer.h"
#include "platform/linux/x11/wm_sync.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vesk::x11 {

/// Owns the connection and the parts that share it. The seam's X11 services are thin layers
/// over this object.
class Desktop {
public:
    /// Connects to displayName (DISPLAY when empty); null when the server cannot be reached or
    /// does not answer in time.
    static std::unique_ptr<Desktop> open(const std::string& displayName);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Connection& connection() { return *connection_; }
    const Atoms& atoms() const { return atoms_; }
    RootReader& root() { return root_; }
    FactsReader& facts() { return facts_; }
    WindowWriter& writer() { return writer_; }
    ClientTracker& tracker() { return tracker_; }
    IconStore& icons() { return icons_; }
    /// The platform's numbers of client windows (never reused while the program runs).
    WindowNumbers& numbers() { return numbers_; }
    WmSync& sync() { return *sync_; }

    /// Waits (bounded) until the window manager has carried out the writes sent so far, so that
    /// the next read sees them, and until the windows mapped back from the iconified state stand
    /// where they were sent (RevealWatch; with a window given, until that one does). Any
    /// thread. The calls below that take a deadline share the one of a call already under way:
    /// a call bounded by the messaging timeout waits that long at most in all.
    void settle();
    void settle(Deadline deadline);
    void settle(xcb_window_t window, Deadline deadline);

    /// Returns once the window manager has carried out (bounded) and the server has processed
    /// every write sent so far: a barrier, then a round trip on the connection that carried
    /// them. False when the server did not answer in time. Any thread.
    bool flushWrites();

    /// Moves a window's outer frame to origin (global coordinates), first clearing the states
    /// that would keep it in place. A move that leaves at most a pixel on the root parks the
    /// window: it is marked with the frame it had (unless a mark is there already, left by an
    /// earlier park), moved and put at the bottom of the stack, where the windows on screen
    /// cover whatever a window manager keeps on screen. Where the window manager did keep part
    /// of it on screen (found by the next read of its geometry, `verifyPark`: the clamping is
    /// measured, whichever window manager runs), the window is iconified too; it still counts
    /// as on screen at the parked position for the window list. Any other move places it
    /// (mapping it again first when it was iconified, once the window manager has taken the
    /// iconify) and removes the mark. False when the window is gone or does not answer. Reads
    /// wait until deadline.
    bool move(xcb_window_t window, Point origin, Deadline deadline);
    /// The same for many windows, each as `move` would, with what the writes need of all of
    /// them read in one round trip before the first is sent. Whether each was moved, in order.
    std::vector<bool> moveAll(const std::vector<std::pair<xcb_window_t, Point>>& moves,
                              Deadline deadline);
    /// Resizes a window's outer frame, first clearing the states that would keep it in place.
    bool resize(xcb_window_t window, Size outer, Deadline deadline);
    /// The same for many windows, with their states read in one round trip before the first
    /// resize is sent. Whether each was resized, in order.
    std::vector<bool> resizeAll(const std::vector<std::pair<xcb_window_t, Size>>& resizes,
                                Deadline deadline);

    /// Makes the window the active one (WindowWriter::activate). A window manager gives a
    /// window that takes no focus none, and the focus would stay where it was, on a window the
    /// same card switch parks: it goes to the root under the pointer instead. Reads wait until
    /// deadline.
    void activate(xcb_window_t window, Deadline deadline);

    /// The state of a tracked window as last read, while no event seen since says it changed;
    /// absent otherwise. A caller takes in the events already sent first (Connection::catchUp).
    std::optional<WindowState> knownState(xcb_window_t window);
    /// The count of state changes seen, to pass to keepStates for a read sent now.
    std::uint64_t statesSeen();
    /// Keeps the states facts read, when no state change was seen since `seen`.
    void keepStates(const std::vector<WindowFacts>& facts, std::uint64_t seen);

    /// Called by each read of a window's geometry, after settling, with the outer frame found
    /// (root coordinates): the first read after a park under a window manager iconifies the
    /// window when the window manager kept more than a pixel of it on screen.
    void verifyPark(xcb_window_t window, const Rect& frame);

    ParkedWindows& parked() { return parked_; }
    /// The corner (global coordinates) to report for a window found at actual: where a park
    /// asked for it, where a window still coming back from the iconified state was sent, else
    /// actual.
    Point reportedOrigin(xcb_window_t window, Point actual, const Rect& primary);
    /// Whether the window counts as shown though it may read as unmapped: iconified by a park,
    /// or still coming back from it.
    bool hiddenByPark(xcb_window_t window);
    /// Takes the marked windows a window manager holds iconified (parked by an instance that is
    /// gone) as hidden parks of this one: listed at their position, mapped again when placed.
    void adoptHiddenParks();

    /// Waits for the server so far, on both connections (Connection::serverWaits plus the
    /// window-manager barriers), for measurements.
    std::uint64_t serverWaits() const { return connection_->serverWaits() + sync_->waits(); }

    /// The client windows named by root, bottom to top: the window manager's client list, or
    /// without one the mapped ordinary top-level windows (one more round trip).
    std::vector<xcb_window_t> clients(const RootFacts& root);
    std::vector<xcb_window_t> clients(const RootFacts& root, Deadline deadline);

    /// The window manager's clients in their true stacking order, bottom to top: ordered by
    /// where their frames (top-level ancestors) stand among the root's children. Window
    /// managers do not all keep _NET_CLIENT_LIST_STACKING up to date (fluxbox leaves it alone
    /// when it raises a window), but the server's stacking of the frames is always true.
    /// Clients whose frame cannot be found keep their place from the list.
    std::vector<xcb_window_t> stacked(const RootFacts& root, Deadline deadline);

    /// How writes go at the moment, without a round trip where the last read already told.
    WriteContext writeContext();

    /// The decoration around a client: from its frame extents, or, when a window manager runs
    /// and the extents are missing or absurd, measured from the frame window itself (the
    /// client's top-level ancestor), which costs a round trip or two.
    Decoration decorationFor(const WindowFacts& facts, bool managed);
    Decoration decorationFor(const WindowFacts& facts, bool managed, Deadline deadline);
    /// The outer frame in root coordinates with decorationFor; absent without geometry.
    std::optional<Rect> frameFor(const WindowFacts& facts, bool managed, Deadline deadline);

    /// What writes need to know of a window without asking the server each time.
    struct KnownGeometry {
        Decoration decoration;
        /// The client size, as last read or written, or reported by the server since.
        Size client;
        /// How far replies had been read when it was noted (Connection::answeredUpTo).
        unsigned int answered = 0;
        /// Noted from a write: it stands until a read, whatever notifications say.
        bool written = false;
    };
    /// A window's geometry as last known; read when it was never read. Absent when the
    /// window is gone or the server does not answer.
    std::optional<KnownGeometry> geometry(xcb_window_t window);
    std::optional<KnownGeometry> geometry(xcb_window_t window, Deadline deadline);
    /// Remembers what a read found or (written) a write asked for, for later writes.
    void noteGeometry(xcb_window_t window, const Decoration& decoration, Size client,
                      bool written = false);
    /// Updates the client size of a window already known from a configure notification sent
    /// when the server had handled this program's requests up to sequence; ignored when it is
    /// older than the last read, or a write of ours has not been read back since.
    void noteClientSize(xcb_window_t window, Size client, unsigned int sequence);

    /// The name of an atom (monitor names); cached, since atoms never change name.
    std::string atomName(xcb_atom_t atom);

    /// A monitor's RandR name; "screen" for the whole root when RandR gives no monitors.
    std::string monitorName(const Monitor& monitor);
    /// The platform's display number of a monitor: its name atom (0 for the whole root).
    static std::uint32_t displayNumber(const Monitor& monitor) { return monitor.name; }

private:
    /// The windows coming back that are mapped with their outer frame's corner (root
    /// coordinates) at their target, and those that are gone.
    std::vector<xcb_window_t> arrived(const std::map<xcb_window_t, Point>& targets,
                                      Deadline deadline);
    /// The barrier, then the wait for windows coming back (window's alone, when given): up to
    /// the deadline but for a reserve in which the read itself is answered.
    void settleFor(std::optional<xcb_window_t> window, Deadline deadline);
    /// The writes of a move that places a window, and of one that parks it; f holds its state
    /// and frame, mark the request for its park mark.
    void place(xcb_window_t window, Point origin, const KnownGeometry& known,
               const WriteContext& context, Deadline deadline);
    void park(xcb_window_t window, Point origin, const KnownGeometry& known, const WindowFacts& f,
              xcb_get_property_cookie_t mark, const WriteContext& context, Deadline deadline);
    /// The writes of a park once its mark is set: the move, the lowering, the bookkeeping.
    void sendPark(xcb_window_t window, Point origin, const KnownGeometry& known,
                  const WriteContext& context);
    /// Where this program last placed the window's outer frame (root coordinates), unless it
    /// was parked since.
    std::optional<Point> placedCorner(xcb_window_t window);
    /// After a park sent with the provisional mark: the mark that was there before, or the
    /// frame f read before the move where it differs.
    void correctMark(xcb_window_t window, const Rect& provisional, xcb_get_property_cookie_t mark,
                     const WindowFacts& f, const WriteContext& context, Deadline deadline);

    /// Sends the writes queued behind request and, when it asked anything, waits for its
    /// answers and keeps the states they found (`seen` as when it was sent); absent when it
    /// asked nothing.
    std::optional<std::vector<WindowFacts>>
    answersAfterWrites(FactsRequest& request, std::uint64_t seen, Deadline deadline);
    /// The connection's event watcher: what the root reader and the kept states must forget.
    void watch(const xcb_generic_event_t* event);

    Desktop(std::unique_ptr<Connection> connection, const Atoms& atoms,
            std::unique_ptr<WmSync> sync, std::unique_ptr<RevealWatch> reveals);

    std::unique_ptr<Connection> connection_;
    Atoms atoms_;
    std::unique_ptr<WmSync> sync_;
    std::unique_ptr<RevealWatch> reveals_;
    WindowNumbers numbers_;
    RootReader root_;
    FactsReader facts_;
    WindowWriter writer_;
    ClientTracker tracker_;
    IconStore icons_;
    ParkedWindows parked_;
    std::mutex lock_;
    std::map<xcb_window_t, KnownGeometry> geometries_;
    /// Parked under a window manager and not read since.
    std::set<xcb_window_t> unverifiedParks_;
    std::map<xcb_atom_t, std::string> atomNames_;
    std::map<xcb_window_t, Point> placedCorners_;
    /// Windows whose property changes this connection is told of, and of those the states
    /// kept from reads (forgotten at each _NET_WM_STATE change and at destruction).
    std::set<xcb_window_t> followed_;
    std::map<xcb_window_t, WindowState> states_;
    std::uint64_t stateChanges_ = 0;
    Subscription clientMapped_;
};

} // namespace vesk::x11
