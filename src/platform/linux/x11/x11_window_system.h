// X11WindowSystem: the seam's window system over X client windows.
#pragma once

#include "platform/linux/x11/session.h"
#include "platform/linux/x11/signal.h"
#include "platform/linux/x11/transaction_writer.h"
#include "platform/window_system.h"

#include <optional>
#include <vector>

namespace vesk::x11 {

/// Windows are the window manager's clients (without one the root's children), numbered by
/// WindowNumbers (unique for the run, though X reuses window ids); the snapshot lists them front
/// first in the server's true stacking order of their frames (Session::stacked), those viewable
/// or parked by this program on the current desktop. Descriptions (class, title, type, state,
/// whether a client takes the focus) come from the tracker, which re-reads a client's only
/// after its property events said it changed; frames are outer frames (border and frame
/// extents) in global top-left coordinates, kept in the window records from the last read
/// (the snapshot's or a transaction's confirmation) until an event says they changed
/// (WindowRecords::shown). Events come from the
/// tracker, the one handler of the connection's events, on the main thread. Transactions go
/// through TransactionWriter. Every call waits for one deadline at most, the messaging timeout.
class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(Session& session);

    /// The connection is live and the root's window list comes back in time: controlling other
    /// clients needs no permission on X.
    bool isTrusted(bool prompt) override;
    void setTimeout(double seconds) override;
    std::optional<std::vector<WindowInfo>> windows() override;
    std::optional<WindowInfo> window(WindowNumber id) override;
    std::optional<WindowNumber> activeWindow() override;
    Subscription onEvent(std::function<void(const WindowEvent&)> handler) override;
    TransactionResult apply(const Transaction& transaction) override;
    void flush() override;

private:
    /// The facts of windows a snapshot needs: what changes without a described property (map
    /// state, geometry, desktop, extents, opacity) as the records keep it from the last read
    /// while no event said it changed, else read now (readNow tells which); the descriptions
    /// from the tracker where it has them, and read along for the others.
    std::vector<WindowFacts> factsOf(const std::vector<xcb_window_t>& windows, Deadline deadline,
                                     std::vector<bool>& readNow);
    /// A window's entry: its outer frame in global coordinates (noted for later writes when
    /// read now), kind, states, and where this program parked it or is bringing it back.
    WindowInfo infoOf(const WindowFacts& facts, bool readNow, const RootFacts& root,
                      Deadline deadline);
    void emit(WindowEvent::Kind kind, xcb_window_t window, ProcessId pid);
    /// Reports a change of the monitors that the last reads found.
    void noteMonitorChange();

    Session& session_;
    TransactionWriter writer_;
    /// VESK_COUNT_WAITS set: each transaction ends with a line on standard error counting the
    /// replies taken and the round trips so far on the connection, for measurements of the
    /// running program.
    const bool countWaits_;
    Signal<const WindowEvent&> events_;
    Subscription appeared_, gone_, frames_, titles_, states_, active_, screens_;
};

} // namespace vesk::x11
