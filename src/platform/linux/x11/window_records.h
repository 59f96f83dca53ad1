// WindowRecords: what the tracker and the writes know of each client window, kept from reads,
// writes and events, in one table behind one lock.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/frames.h"
#include "platform/linux/x11/window_facts.h"
#include "platform/window_system.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <xcb/xcb.h>

namespace vesk::x11 {

/// What writes need to know of a window's geometry without asking the server each time.
struct KnownGeometry {
    Decoration decoration;
    /// The client size, as last read or written, or reported by the server since.
    Size client;
    /// How far replies had been read when it was noted (Connection::answeredUpTo).
    unsigned int answered = 0;
    /// Noted from a write: it stands until a read, whatever notifications say.
    bool written = false;
    /// Whether a window manager was known to run when the decoration was found: one that
    /// announces itself after framing the windows (fluxbox started again) frames them
    /// otherwise than the decoration found before.
    bool managed = false;
};

/// A park of this program.
struct ParkRecord {
    /// Where the park asked for the outer frame's corner (global coordinates).
    Point asked;
    /// Iconified by this program because the window manager kept it on screen, and not mapped
    /// since.
    bool hidden = false;
    /// Where the window manager had kept the frame's corner (root coordinates): an iconified
    /// window comes back there.
    Point kept;
    /// How far replies had been read (Connection::answeredUpTo) when a read proved it
    /// iconified: only a state read sent after that may tell of a restore by another client.
    std::optional<unsigned int> provenAt;
};

/// What the tracker keeps of a client it took on: its description and what it last reported.
struct TrackedClient {
    ProcessId pid = 0;
    /// When the client was tracked, and when the first tracked client of its process still
    /// there was (the order of processes).
    std::uint64_t order = 0;
    std::uint64_t processOrder = 0;
    WindowFacts facts;
    /// The frame's outer rectangle (border included, root coordinates) as last reported.
    std::optional<Rect> frameRect;
    /// The states last reported.
    WindowStates states;
};

/// One record per client window: the tracker's description of it, the geometry and state
/// writes use, whether its description changed since the tracker read it, its frame, where
/// this program placed or parked it, and whether it is on its way back from the iconified
/// state. Events reach it first (the connection's watcher, on whichever thread reads them), so
/// what it keeps is never older than what the server has told. A window's record goes with its
/// destruction (the tracker's part once the tracker has reported it). Thread-safe: the writer
/// thread and the main thread share it.
class WindowRecords {
public:
    /// root: the root window, whose children's structure events tell of frames.
    explicit WindowRecords(const Atoms& atoms, xcb_window_t root = XCB_WINDOW_NONE);

    /// Forgets what the event shows may have changed. Any thread.
    void noteEvent(const xcb_generic_event_t* event);

    /// The tracker follows the window's property changes (true) or no longer does (false:
    /// its tracked part goes too, and a destroyed window's whole record);
    /// only followed windows keep states and descriptions.
    void follow(xcb_window_t window, bool followed, bool destroyed = false);

    /// The tracker's part of the window's record; absent for a window it has not taken on.
    std::optional<TrackedClient> client(xcb_window_t window) const;
    bool tracks(xcb_window_t window) const;
    void track(xcb_window_t window, TrackedClient client);
    /// Runs edit on the window's tracked part under the lock (so it must not call back into
    /// the records); false when the tracker has not taken the window on.
    template <typename Edit>
    bool editClient(xcb_window_t window, Edit edit) {
        std::lock_guard lock(lock_);
        auto it = records_.find(window);
        if (it == records_.end() || !it->second.client) {
            return false;
        }
        edit(*it->second.client);
        return true;
    }
    /// The tracked clients (of the process when given), in the order they were tracked.
    std::vector<xcb_window_t> trackedClients(std::optional<ProcessId> of = std::nullopt) const;
    /// The processes with tracked clients, in the order they were first seen.
    std::vector<ProcessId> processes() const;
    /// The client the tracker found in frame (a root's child); absent when none.
    std::optional<xcb_window_t> clientIn(xcb_window_t frame) const;
    /// The root's child that holds the client, as the tracker found it; absent when unknown.
    std::optional<xcb_window_t> frameOf(xcb_window_t window) const;
    /// Whether a described property other than the states (class, title, type,
    /// transient-for, hints, protocols) changed since the last call; clears the mark. A state
    /// change only forgets the state kept (state).
    bool takeStale(xcb_window_t window);
    /// Marks the description for another read (one that timed out).
    void markStale(xcb_window_t window);

    /// The state as last read, while no event since says it changed.
    std::optional<WindowState> state(xcb_window_t window) const;
    /// The count of state changes seen, to pass to keepStates for a read sent now.
    std::uint64_t statesSeen() const;
    /// Keeps the states facts read (factState), when no state change was seen since `seen`.
    void keepStates(const std::vector<WindowFacts>& facts, std::uint64_t seen);
    /// Whether the client takes the focus, as last read while its hints stayed the same.
    std::optional<bool> takesFocus(xcb_window_t window) const;
    void keepTakesFocus(xcb_window_t window, bool takes);

    /// What a snapshot reads of a window and changes without a described property (map state,
    /// geometry, desktop, frame extents, opacity), as last read while no event since said it
    /// changed: a structure event of the client or of its frame (a restack that leaves the
    /// frame's geometry alone is none), a change of one of those properties, or a write of
    /// this program. Kept only for followed windows whose frame the tracker has told.
    /// `answered`: Connection::answeredUpTo, taken before the events were caught up.
    std::optional<WindowFacts> shown(xcb_window_t window, unsigned int answered) const;
    /// The count of such changes of the window that no event tells (a write of this program,
    /// a frame found), to pass to keepShown for a read sent now.
    std::uint64_t shownSeen(xcb_window_t window) const;
    /// Keeps what each read found, when no such change came since `seen` and no event of its
    /// window was sent at or after `sentFrom` (FactsRequest::sentFrom), once the events that
    /// came with the answers were caught up: an event sent before the read is in its answer,
    /// so the events of this program's own writes ahead of it do not make it stale.
    void keepShown(const std::vector<WindowFacts>& facts, const std::vector<std::uint64_t>& seen,
                   unsigned int sentFrom);
    /// Whether a root child no tracker follows is known unmapped: a read found it so and no
    /// map of it came since. A listing skips it (without a window manager, this program's own
    /// hidden windows are among the root's children).
    bool unmappedChild(xcb_window_t window) const;
    /// The count of maps of root children seen, to pass to keepUnmapped for a read sent now.
    std::uint64_t mapsSeen() const;
    /// Notes the windows among the root's children (whose maps reach the root's events) that
    /// the read found unmapped, when no map of a root child came since `seen` (taken before the
    /// read was sent).
    void keepUnmapped(const std::vector<WindowFacts>& facts, std::uint64_t seen,
                      const std::vector<xcb_window_t>& children);
    /// A configure request of this program with that sequence number, to a window that is its
    /// own frame, without a window manager: the server carries it out and its configure
    /// notification brings the new geometry into what is kept, which stands again once a reply
    /// past it was read (a request that changed nothing sends none: what is kept still holds).
    void configured(xcb_window_t window, unsigned int sequence);
    /// A write of this program to the window: what was kept of it is read again.
    void wrote(xcb_window_t window);
    /// The root's child that holds the client (its frame, or the client itself), as the
    /// tracker found it.
    void setFrame(xcb_window_t window, xcb_window_t frame);

    /// The geometry writes use: a tracked client's own configure notifications update its
    /// client size, unless sent before the last read was answered or after a write of ours
    /// not read back since.
    std::optional<KnownGeometry> geometry(xcb_window_t window) const;
    void noteGeometry(xcb_window_t window, const KnownGeometry& geometry);

    /// Where this program last placed the window's outer frame (root coordinates), unless it
    /// was parked since.
    std::optional<Point> placedCorner(xcb_window_t window) const;
    /// A placement to corner (root coordinates; absent for one that keeps the position): the
    /// park is over; a window still on its way back is awaited there instead.
    void placed(xcb_window_t window, std::optional<Point> corner);
    /// A placement read back with its frame's corner at corner (root coordinates): where the
    /// window stands as placed, unless it was parked since.
    void confirmPlaced(xcb_window_t window, Point corner);
    /// A placement that maps a hidden window back, to corner (root coordinates): its return is
    /// awaited there, and the restore it brings is this program's own.
    void revealing(xcb_window_t window, Point corner);
    /// A park to asked (global coordinates); a window parked again while iconified stays so, and
    /// one on its way back is no longer awaited.
    void parked(xcb_window_t window, Point asked);
    /// The parked window was iconified, kept being where the window manager had kept it.
    void hid(xcb_window_t window, Point kept);
    /// A read answered up to `answered` found the hidden window iconified.
    void provedHidden(xcb_window_t window, unsigned int answered);
    std::optional<ParkRecord> park(xcb_window_t window) const;
    bool hidden(xcb_window_t window) const;
    /// For a state read sent when replies had been read up to `sentAfter` that found the
    /// window not iconified: whether another client brought back a window this program hid
    /// and proved hidden before that read (then the corner it returns to, as given to hid). A
    /// window this program brought back, or hid again after that read was sent, is none. The
    /// park is then over and its return awaited.
    std::optional<Point> restoredByAnother(xcb_window_t window, unsigned int sentAfter);

    /// The window's park mark as this program last wrote or read it (an empty frame inside
    /// for no mark); absent when not known. Only this program writes marks while it runs
    /// (the instance is single; `vesk --unpark` runs without one), so a known mark stays true.
    std::optional<std::optional<Rect>> mark(xcb_window_t window) const;
    void noteMark(xcb_window_t window, std::optional<Rect> frame);
    /// The windows with a park record, in order: what the root's parked list must hold.
    std::vector<xcb_window_t> parkedWindows() const;
    /// The parked list as this program last wrote or read it; absent when not known.
    std::optional<std::vector<xcb_window_t>> listed() const;
    void noteListed(std::vector<xcb_window_t> windows);

    /// Where a window on its way back from the iconified state was sent (root coordinates).
    std::optional<Point> revealTarget(xcb_window_t window) const;
    /// The windows on their way back with their targets.
    std::map<xcb_window_t, Point> revealTargets() const;
    /// A park sends the window to another desktop for the moment of its iconify: until it is
    /// back, listings take it on home, where it stays.
    void sentAway(xcb_window_t window, std::uint32_t home);
    void cameBack(xcb_window_t window);
    std::optional<std::uint32_t> awayFrom(xcb_window_t window) const;
    /// Ends the wait for the windows of which whose target is still the one waited for.
    void arrived(const std::map<xcb_window_t, Point>& waited,
                 const std::vector<xcb_window_t>& which);

private:
    struct Record {
        std::optional<TrackedClient> client;
        bool followed = false;
        bool stale = false;
        std::optional<WindowState> state;
        std::optional<bool> takesFocus;
        std::optional<KnownGeometry> geometry;
        std::optional<Point> placed;
        std::optional<ParkRecord> park;
        std::optional<Point> revealTarget;
        std::optional<std::optional<Rect>> mark;
        std::optional<WindowFacts> shown;
        std::uint64_t shownChanges = 0;
        /// The sequence number of the last event that changed what is shown.
        std::optional<unsigned int> shownEventAt;
        /// This program's last configure request (configured), until a reply past it.
        std::optional<unsigned int> configuredAt;
        xcb_window_t frame = XCB_WINDOW_NONE;
        /// The last configure notifications of the frame (on the root) and of the client
        /// itself: x, y, width, height, border; a restack repeats them.
        std::optional<std::array<std::int32_t, 5>> frameGeometry, ownGeometry;
    };
    /// The record of window, made when missing (the table bounded).
    Record& at(xcb_window_t window);
    const Record* find(xcb_window_t window) const;
    bool describes(xcb_atom_t atom) const;
    /// Handles a structure event of a client or a root's child. Lock held.
    void noteStructure(std::uint8_t type, const xcb_generic_event_t* event);
    static void forgetShown(Record& r);
    /// forgetShown for an event sent when this program's requests up to sequence were handled.
    static void forgetShown(Record& r, unsigned int sequence);

    const Atoms& atoms_;
    const xcb_window_t root_;
    mutable std::mutex lock_;
    std::map<xcb_window_t, Record> records_;
    std::map<xcb_window_t, std::uint32_t> away_;
    /// The client in each frame the tracker found: the one frame index.
    std::map<xcb_window_t, xcb_window_t> byFrame_;
    std::uint64_t stateChanges_ = 0;
    std::optional<std::vector<xcb_window_t>> listed_;
    /// Root children found unmapped, until their map, reparenting or destruction.
    std::set<xcb_window_t> unmapped_;
    std::uint64_t maps_ = 0;
};

} // namespace vesk::x11
