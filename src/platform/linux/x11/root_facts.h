// RootFacts: the desktop-wide state held on the root window and by RandR, read in one batch.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/root_decode.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <xcb/randr.h>

namespace vesk::x11 {

/// Root-window state. Without an EWMH window manager (`wm` absent) the client list, desktops
/// and active window are empty and the root's children stand for the clients.
struct RootFacts {
    bool timedOut = false;
    /// The window manager's check window when it proves itself (_NET_SUPPORTING_WM_CHECK set on
    /// the root and on that window, pointing to itself).
    std::optional<xcb_window_t> wm;
    std::vector<xcb_atom_t> supported;
    /// Managed clients, bottom to top (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST).
    std::vector<xcb_window_t> clients;
    /// The root's children, bottom to top (the clients when no window manager runs).
    std::vector<xcb_window_t> children;
    std::uint32_t currentDesktop = 0;
    std::uint32_t desktopCount = 1;
    std::optional<xcb_window_t> activeWindow;
    /// _NET_WORKAREA of the current desktop, in root coordinates.
    std::optional<Rect> workarea;
    /// Primary monitor first; never empty (the whole root when RandR gives nothing).
    std::vector<Monitor> monitors;

    bool supports(xcb_atom_t atom) const;
    /// The primary monitor's rectangle: its top-left corner is the origin of the platform's
    /// global coordinates.
    const Rect& primary() const { return monitors.front().rect; }
};

/// How long kept monitors stand without an event, unless a transaction checked them.
inline constexpr std::chrono::milliseconds keptMonitorsFor{20};

/// What to read besides the window-manager check.
enum RootFact : std::uint32_t {
    rootClients = 1u << 0,  ///< client list and root children
    rootDesktops = 1u << 1, ///< current desktop, desktop count, work area
    rootActive = 1u << 2,
    rootMonitors = 1u << 3,
    rootAll = 0xF,
};

/// What the last root read found out about the window manager and the monitors, for writes
/// that must not wait for a read of their own.
struct KnownRoot {
    bool managed = false;
    /// The check window of the window manager that proved itself; none for one that holds the
    /// screen without proving itself.
    xcb_window_t manager = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> supported;
    std::optional<Rect> primary;

    bool supports(xcb_atom_t atom) const;
};

/// The requests of one root read, sent and not yet collected.
struct RootRequest {
    std::uint32_t facts = 0;
    /// Answered by what the reader kept: nothing was sent.
    bool kept = false;
    /// A transaction's check of the monitors once its writes are confirmed.
    bool checking = false;
    /// The reader's count of forgettings when it was sent.
    std::uint64_t forgotten = 0;
    /// The sequence number of its first request.
    unsigned int sentFrom = 0;
    xcb_window_t known = XCB_WINDOW_NONE;
    xcb_get_selection_owner_cookie_t owner{};
    xcb_get_property_cookie_t check{}, knownCheck{}, stacking{}, list{}, current{}, count{},
        workarea{}, active{};
    xcb_query_tree_cookie_t tree{};
    xcb_randr_get_monitors_cookie_t monitors{};
};

/// Reads RootFacts; remembers the last window manager that proved itself so that the usual
/// read is one round trip. Once the root's events are followed it keeps the answers, and a
/// read asks the server again only for facts that an event since (or a write of this program)
/// may have changed: every event the server sent before the read is looked at first
/// (Connection::catchUp), so a kept answer is as current as a round trip's, but for what is
/// still on its way; monitors, which a client can change without an event, are kept for
/// `keptMonitorsFor` at most, or from one transaction's check to the next (checkMonitors).
/// Thread-safe. `send` and `collect` let a caller put other requests in flight between them.
class RootReader {
public:
    RootReader(Connection& connection, const Atoms& atoms);

    /// Starts keeping answers: the root's property and structure events and RandR's screen
    /// changes are selected, and each event reaches `noteEvent` (the connection's watcher).
    void follow();
    /// Forgets what the event shows may have changed. Any thread.
    void noteEvent(const xcb_generic_event_t* event);
    /// True once after a read found the monitors other than the read before it: a monitor a
    /// client sets comes with no event (Xvfb sends none for `xrandr --setmonitor`).
    bool takeMonitorChange();
    /// A request of this program with that sequence number (a restack, a map, an activation)
    /// may change the root's children and the active window: without a window manager the
    /// server does so before its events come. Until a reply to a later request has been read,
    /// which brings those events first, the kept answers of both are not given.
    void wrote(unsigned int sequence);
    /// Whether the event tells of a change of the screens or their work areas: a RandR
    /// notification, or a new _NET_WORKAREA.
    bool changesScreens(const xcb_generic_event_t* event) const;

    RootFacts read(std::uint32_t facts = rootAll);
    /// By the deadline of a call already under way.
    RootFacts read(std::uint32_t facts, Deadline deadline);
    RootRequest send(std::uint32_t facts = rootAll);
    /// Asks the monitors whatever is kept, for a transaction once its writes are confirmed:
    /// what it finds stands until the next such check (or a RandR notification), and a
    /// difference is told by takeMonitorChange. So the reads of a switch ask nothing of the
    /// monitors, and a monitor set without an event is found by the next transaction.
    RootRequest checkMonitors();
    RootFacts collect(const RootRequest& request, Deadline deadline);

    KnownRoot known() const;
    /// Counts the times a root child came, went, or was mapped or unmapped (a move or a
    /// restack changes no child's client): while it stays the same, a search for the clients
    /// among the root's children stands.
    std::uint64_t clientsForgotten() const;

private:
    RootFacts collectSent(const RootRequest& request, Deadline deadline);
    /// The kept answers of facts, as a read of them would give them.
    RootFacts keptAnswer(std::uint32_t facts);
    /// Forgets facts for an event sent when this program's requests up to sequence were
    /// handled; a search for clients among the root's children stands no longer when
    /// `children` (a child came, went, or was mapped or unmapped).
    void forget(std::uint32_t facts, unsigned int sequence, bool children = false);
    /// A restack of a root child (a configure or circulate notification): the kept children
    /// are put in the order it tells, or forgotten when none are kept.
    void restacked(const xcb_generic_event_t* event);
    /// Notes an event with that sequence number that forgot facts. Lock held.
    void noteForgotten(std::uint32_t facts, unsigned int sequence);
    /// Whether an event sent at or after sequence forgot one of facts. Lock held.
    bool forgottenSince(std::uint32_t facts, unsigned int sequence) const;
    /// Takes a read's answers as kept unless an event sent at or after its first request
    /// forgot something (the answer may then be older than that event).
    void keep(const RootFacts& facts, const RootRequest& request);

    Connection& connection_;
    const Atoms& atoms_;
    /// The main thread's reads and the writer thread's (transactions) share what is kept, and
    /// the watcher forgets it on whichever thread takes an event.
    mutable std::mutex lock_;
    xcb_window_t knownWm_ = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> knownSupported_;
    /// The EWMH list of a window manager that holds the screen without proving itself, as
    /// last read: writes go to it as to a proven one.
    std::optional<std::vector<xcb_atom_t>> heldSupported_;
    std::optional<Rect> knownPrimary_;
    bool following_ = false;
    std::uint8_t randrEvents_ = 0;
    /// When the monitors were kept: a monitor a client sets (`xrandr --setmonitor`) comes
    /// with no event, so they stand for a short while only, long enough for the reads of one
    /// command.
    Clock::time_point monitorsKept_{};
    /// The kept monitors come from a transaction's check: they stand until the next one.
    bool monitorsChecked_ = false;
    /// The monitors of the last read that asked for them, and whether a read found them
    /// changed since (taken by takeMonitorChange).
    std::optional<std::vector<Monitor>> lastMonitors_;
    bool monitorsChanged_ = false;
    /// RootFact bits whose kept answers stand, with keptCheck for the window manager's.
    std::uint32_t kept_ = 0;
    /// Forgettings not told by an event (a new following).
    std::uint64_t forgotten_ = 0;
    /// The sequence number of the last event that forgot each fact (the RootFact bits, then
    /// the window manager's check).
    std::array<std::optional<unsigned int>, 5> forgottenAt_;
    /// The sequence number of the last restack put into the kept children.
    std::optional<unsigned int> reorderedAt_;
    std::uint64_t clientsForgotten_ = 0;
    /// The last request of this program that may change the root's children, while no reply
    /// to a later one has been read.
    std::optional<unsigned int> unseenWrite_;
    RootFacts keptFacts_;
};

} // namespace vesk::x11
