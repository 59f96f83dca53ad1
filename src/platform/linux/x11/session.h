// Session: the X session the backend talks to, with the readers, writer and tracker built on
// one shared connection.
#pragma once

#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/client_tracker.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/frames.h"
#include "platform/linux/x11/icon_store.h"
#include "platform/linux/x11/reveal_watch.h"
#include "platform/linux/x11/root_facts.h"
#include "platform/linux/x11/window_facts.h"
#include "platform/linux/x11/window_numbers.h"
#include "platform/linux/x11/window_records.h"
#include "platform/linux/x11/window_writer.h"
#include "platform/linux/x11/wm_sync.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::x11 {

/// Owns the connection and the parts that share it. The seam's X11 services are thin layers
/// over this object.
class Session {
public:
    /// Connects to displayName (DISPLAY when empty); null when the server cannot be reached or
    /// does not answer in time.
    static std::unique_ptr<Session> open(const std::string& displayName);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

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
    /// What writes know of each window: geometry, kept states, placements, parks, returns.
    WindowRecords& records() { return records_; }

    /// Waits (bounded) until the window manager has carried out the writes sent so far, and
    /// until the windows mapped back from the iconified state stand where they were sent
    /// (RevealWatch). How the window manager's part ended. Any thread. The calls below that
    /// take a deadline share the one of a call already under way: a call bounded by the
    /// messaging timeout waits that long at most in all.
    Settled settle();
    Settled settle(Deadline deadline);

    /// Returns once the window manager has carried out (bounded) and the server has processed
    /// every write sent so far: a barrier, then a round trip on the connection that carried
    /// them. False when the server did not answer in time. Any thread.
    bool flushWrites();

    /// Takes the windows an instance that is gone left parked (countsAsParked) as parks of this
    /// one, and keeps the marks and the list it reads: those
    /// a window manager holds iconified as hidden parks (listed at their position, mapped again
    /// when placed), those at a corner as parked there.
    void adoptParks();

    /// Waits for the server so far (Connection::serverWaits plus the window-manager barriers
    /// and time stamps), for measurements.
    std::uint64_t serverWaits() const { return connection_->serverWaits() + sync_->waits(); }

    /// The client windows named by root, bottom to top: the window manager's client list, or
    /// without one the mapped ordinary top-level windows (one more round trip). Main thread.
    std::vector<xcb_window_t> clients(const RootFacts& root);
    /// Without an announced window manager, the client in each of the root's children, bottom
    /// to top (clientWindows): a window manager that sets no _NET_SUPPORTING_WM_CHECK still
    /// frames its clients. The search is kept while no root child came, went, or was mapped
    /// or unmapped; a restack only reorders it.
    /// Main thread.
    std::vector<xcb_window_t> unmanagedClients(const RootFacts& root, Deadline deadline);
    std::vector<xcb_window_t> clients(const RootFacts& root, Deadline deadline);

    /// The window manager's clients in their true stacking order, bottom to top: ordered by
    /// where their frames (top-level ancestors) stand among the root's children. Window
    /// managers do not all keep _NET_CLIENT_LIST_STACKING up to date (fluxbox leaves it alone
    /// when it raises a window), but the server's stacking of the frames is always true. The
    /// tracker's frames are taken where it knows them; clients whose frame cannot be found keep
    /// their place from the list. Main thread.
    std::vector<xcb_window_t> stacked(const RootFacts& root, Deadline deadline);

    /// How writes go at the moment, without a round trip where the last read already told.
    WriteContext writeContext();

    /// The decoration around a client: from its frame extents, or, when a window manager runs
    /// and the extents are missing or absurd, measured from the frame window itself (the
    /// client's top-level ancestor), which costs a round trip or two.
    Decoration decorationFor(const WindowFacts& facts, bool managed, Deadline deadline);
    /// The outer frame in root coordinates with decorationFor; absent without geometry.
    std::optional<Rect> frameFor(const WindowFacts& facts, bool managed, Deadline deadline);

    /// The windows' geometry as last known; read (in one round trip for all) where it was never
    /// read. Absent for a window that is gone (marked so) or when the server does not answer.
    std::vector<std::optional<KnownGeometry>> geometries(const std::vector<xcb_window_t>& windows,
                                                         Deadline deadline);
    /// Remembers what a read found or (written) a write asked for, for later writes.
    void noteGeometry(xcb_window_t window, const Decoration& decoration, Size client,
                      bool written = false);

    /// The name of an atom (monitor names); cached, since atoms never change name. Main
    /// thread (screens and spaces ask).
    std::string atomName(xcb_atom_t atom);

    /// A monitor's RandR name; "screen" for the whole root when RandR gives no monitors. Main
    /// thread.
    std::string monitorName(const Monitor& monitor);
    /// The platform's display number of a monitor: its name atom (0 for the whole root).
    static std::uint32_t displayNumber(const Monitor& monitor) { return monitor.name; }

private:
    /// The windows coming back that are mapped with their outer frame's corner (root
    /// coordinates) at their target, and those that are gone.
    std::vector<xcb_window_t> arrived(const std::map<xcb_window_t, Point>& targets,
                                      Deadline deadline);

    /// The connection's event watcher: what the root reader and the records must forget.
    void watch(const xcb_generic_event_t* event);

    Session(std::unique_ptr<Connection> connection, const Atoms& atoms,
            std::unique_ptr<WmSync> sync);

    std::unique_ptr<Connection> connection_;
    Atoms atoms_;
    std::unique_ptr<WmSync> sync_;
    WindowRecords records_;
    RevealWatch reveals_;
    WindowNumbers numbers_;
    RootReader root_;
    FactsReader facts_;
    WindowWriter writer_;
    ClientTracker tracker_;
    IconStore icons_;
    /// The last search for clients in the root's children (the client in each child), and
    /// the count of the root reader's forgettings of them it stands for.
    struct UnmanagedSearch {
        std::uint64_t forgotten = 0;
        std::map<xcb_window_t, xcb_window_t> clientOf;
    };
    std::optional<UnmanagedSearch> unmanaged_;
    std::map<xcb_atom_t, std::string> atomNames_;
    Subscription clientRestored_;
};

} // namespace vesk::x11
