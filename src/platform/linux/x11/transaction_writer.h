// TransactionWriter: every write of a card switch on the wire at once, then what the window
// manager made of each.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/session.h"
#include "platform/window_system.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::x11 {

/// A placement of one client window: its outer frame (global coordinates), and which of
/// position and size are written.
struct PlacementWrite {
    xcb_window_t window = XCB_WINDOW_NONE;
    Rect frame;
    bool move = true;
    bool resize = true;
};

/// A park of one client window: where its outer frame's corner goes (global coordinates).
struct ParkWrite {
    xcb_window_t window = XCB_WINDOW_NONE;
    Point corner;
};

/// How one write ended; frame in global coordinates.
struct WriteAnswer {
    WriteOutcome outcome = WriteOutcome::noAnswer;
    std::optional<Rect> frame;
    ParkMethod method = ParkMethod::corner;
    std::string reason;
};

struct TransactionAnswers {
    std::vector<WriteAnswer> placements;
    std::vector<WriteAnswer> parks;
    std::optional<WriteAnswer> focus;
};

/// Carries out a transaction in one go. First what the writes need and the records do not
/// know is asked (geometry, states, park marks this program has not written or read, whether
/// the focused window takes the focus), and a server time stamp for the activation; then every
/// write goes out before any answer is awaited: placements (pinning states cleared, iconified
/// windows mapped back and lowered, position and size in one request), the raise and activation
/// of the window focused with the time stamp (or the input focus without a window manager; a
/// window that takes no focus is only raised; where iconified windows stay mapped, one coming
/// back from the iconified state is activated once, after the others brought back), then the parks
/// (marked with the frame they return to where their mark differs, moved to the corner, lowered; or
/// iconified at once where parkMethod says so). Writes that needed an answer follow it (a state
/// that pinned a window, the mark of a window never placed). Then the window manager's barrier and
/// the returns from the iconified state are awaited and one read tells what stands: a park that
/// left more than a pixel of the window on the root is iconified (ICCCM WM_CHANGE_STATE) and that
/// is confirmed in turn, each window read again only when its state events came; the focus is not
/// left on a window just parked. Every wait shares the messaging timeout. Writer thread (never two
/// at once).
class TransactionWriter {
public:
    explicit TransactionWriter(Session& session);

    TransactionAnswers apply(const std::vector<PlacementWrite>& placements,
                             std::optional<xcb_window_t> focus,
                             const std::vector<ParkWrite>& parks);

private:
    struct Placing;
    struct Parking;

    void place(const PlacementWrite& write, Placing& p, const WriteContext& context);
    /// Sends again, with the decoration read now, the placements of windows that a pinning
    /// state framed otherwise; their facts are read again.
    void correctDecorations(const std::vector<PlacementWrite>& placements,
                            std::vector<Placing>& placing, std::vector<WindowFacts>& facts,
                            const WriteContext& context, Deadline deadline);
    /// How a park hides a window under the window manager of context: at the corner, measured
    /// when it is answered (a window kept more than a pixel on the root is then iconified), or
    /// iconified at once, without a move, where this window manager kept a park on screen and
    /// iconified it before (mutter and muffin keep every window wholly on screen: a move to the
    /// corner shows the window sliding there and costs the window manager a round before the
    /// iconify).
    ParkMethod parkMethod(const WriteContext& context) const;
    /// Whether an iconify under the window manager of context takes the window to another
    /// desktop and back around it: where it was seen to animate an iconify (marco draws a box
    /// shrinking towards the corner for a quarter of a second, an override-redirect window of
    /// its own mapped after the iconify), since window managers animate only what they show.
    /// Such parks are iconified with the confirmations.
    bool parksAway(const WriteContext& context) const;
    /// Watches for the window manager's animations of the iconifies about to be sent.
    void watchAnimations(const WriteContext& context);
    /// Whether one was seen since (events read up to now): parks then go away for their
    /// iconify. andForget ends the watch: it covers a transaction's iconifies and what follows
    /// them until the next one, not a menu opened later.
    void noteAnimations(bool andForget);
    /// Sends the windows to another desktop and waits (bounded) until the window manager has
    /// hidden them there; for each, the desktop it comes back to (absent for a window left
    /// where it is: its desktop not known, on every desktop, or a single desktop).
    std::vector<std::optional<std::uint32_t>>
    sendAway(const std::vector<xcb_window_t>& windows,
             const std::vector<std::optional<std::uint32_t>>& desktops, const WriteContext& context,
             Deadline deadline);
    void sendPark(const ParkWrite& write, const Parking& p, const WriteContext& context);
    /// Iconifies the window where it stands, with its outer frame's corner at kept (root
    /// coordinates); state is its state as known, which says whether the window manager's
    /// animation can be avoided (WindowWriter::iconify).
    void sendIconify(const ParkWrite& write, Point kept, const std::optional<WindowState>& state,
                     const WriteContext& context);
    /// Selects the client events of a window whose state or map change a park awaits.
    void selectClientEvents(xcb_window_t window);
    /// Writes the window's park mark, unless it is known to hold that frame already.
    void setMark(xcb_window_t window, const Rect& frame);
    /// Writes the root's parked list — the parked windows and `going`, the parks about to be
    /// sent — unless it is known to hold them already. It goes out ahead of the park moves, so
    /// that an instance killed between the two leaves no window parked off the list.
    void publishParked(const std::vector<xcb_window_t>& going);
    /// The server time for the transaction's activations, asked once.
    xcb_timestamp_t serverTime(Deadline deadline);
    /// Activates the window (where a window manager runs, also one that takes no focus, which
    /// raises it).
    void activate(xcb_window_t window, bool takesFocus, const WriteContext& context,
                  Deadline deadline);
    /// Raises the window and activates it.
    void sendFocus(xcb_window_t window, bool takesFocus, const WriteContext& context,
                   Deadline deadline);
    /// Whether the focus arrived: the window manager's active window, or the input focus
    /// without one. The window is activated again when one of the windows mapped back
    /// (returned) took the focus after it.
    WriteAnswer focusAnswer(xcb_window_t window, const std::vector<xcb_window_t>& returned,
                            const WriteContext& context, Deadline deadline,
                            const std::string& late);
    /// Takes the focus off a window just parked, where it stayed (the window given the focus
    /// refused it, or none was given): to the window raised in its place when there is one,
    /// since a window manager that reverts a lost focus (fluxbox) gives it back to the last
    /// focused window, the parked one.
    void unfocusParked(const std::vector<ParkWrite>& parks, std::optional<xcb_window_t> raised,
                       Deadline deadline);

    Session& session_;
    std::optional<xcb_timestamp_t> stamp_;
    /// The window manager (its check window) whose parks are iconified at once.
    xcb_window_t iconifying_ = XCB_WINDOW_NONE;
    /// The window manager whose iconifies go away from the desktop (parksAway), and the one
    /// that left a window sent away shown there (then never again for it).
    xcb_window_t away_ = XCB_WINDOW_NONE;
    xcb_window_t awayRefused_ = XCB_WINDOW_NONE;
    std::unique_ptr<Connection::EventWait> animations_;
    xcb_window_t animationsOf_ = XCB_WINDOW_NONE;
};

} // namespace vesk::x11
