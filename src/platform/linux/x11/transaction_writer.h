// TransactionWriter: every write of a card switch on the wire at once, then what the window
// manager made of each.
#pragma once

#include "model/geometry.h"
#include "platform/linux/x11/session.h"
#include "platform/window_system.h"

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
/// window that takes no focus is only raised), then the parks (marked with the frame they return
/// to where their mark differs, moved to the corner, lowered; or iconified at once where
/// parkMethod says so). Writes that needed an
/// answer follow it (a state that pinned a window, the mark of a window never placed). Then the
/// window manager's barrier and the returns from the iconified state are awaited and one read tells
/// what stands: a park that left more than a pixel of the window on the root is iconified (ICCCM
/// WM_CHANGE_STATE) and that is confirmed in turn; the focus is not left on a window just parked.
/// Every wait shares the messaging timeout. Writer thread (never two at once).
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
    void sendPark(const ParkWrite& write, const Parking& p, const WriteContext& context);
    /// Iconifies the window where it stands, with its outer frame's corner at kept (root
    /// coordinates).
    void sendIconify(const ParkWrite& write, Point kept);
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
};

} // namespace vesk::x11
