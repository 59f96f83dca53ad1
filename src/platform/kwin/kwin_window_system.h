// KWinWindowSystem: the window-system seam on KDE Plasma's compositor. The script inside KWin
// reports every window event and carries out the writes; the records, the confirmations and
// the answers are kept here.
#pragma once

#include "platform/dispatch.h"
#include "platform/kwin/bridge_protocol.h"
#include "platform/kwin/observers.h"
#include "platform/kwin/park_marks.h"
#include "platform/kwin/window_table.h"
#include "platform/spaces.h"
#include "platform/window_system.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace vesk::kwin {

class ScriptChannel;

struct KWinOptions {
    /// Where the script is written for KWin to load (KWin reads it by path).
    std::filesystem::path scriptFile;
    /// The park marks; empty keeps none.
    std::filesystem::path marksFile;
    /// How parks hide windows.
    ParkStyle parkStyle = ParkStyle::offScreen;

    /// The script and the marks in $XDG_RUNTIME_DIR/vesk, parks off screen; absent without a
    /// runtime directory.
    static std::optional<KWinOptions> standard();
};

class KWinWindowSystem final : public WindowSystem {
public:
    KWinWindowSystem(Dispatch& dispatch, KWinOptions options);
    ~KWinWindowSystem() override;

    /// Takes the bus service, loads the script and waits (the timeout) for its first report.
    /// False, with `error` saying why, when KWin is not there or does not take the script.
    bool start(std::string& error);

    bool isTrusted(bool prompt) override;
    void setTimeout(double seconds) override;
    std::optional<std::vector<WindowInfo>> windows() override;
    std::optional<WindowInfo> window(WindowNumber id) override;
    std::optional<WindowNumber> activeWindow() override;
    Subscription onEvent(std::function<void(const WindowEvent&)> handler) override;
    TransactionResult apply(const Transaction& transaction) override;
    void flush() override;

    /// Places one of this program's own windows (strip, drop grid, grab layer, settings), which
    /// a Wayland client cannot do itself: at `frame`, above the others, on every desktop, out
    /// of the task bar, pager and window switcher. Answered as a placement is. Any thread but
    /// the channel's.
    WriteResult placeOwnWindow(WindowNumber window, const Rect& frame);

    /// The window of process pid titled title, waiting (the timeout) for KWin to report it: a
    /// window just shown is reported a moment later. Absent when none comes. How the program
    /// finds its own panel windows, which a Wayland client cannot name in KWin's terms.
    std::optional<WindowNumber> waitForWindow(ProcessId pid, const std::string& title);

    /// The pointer in global coordinates, as KWin has it (a Wayland client sees the pointer only
    /// over its own windows); absent when KWin does not answer.
    std::optional<Point> pointer();

    /// Every window KWin has, on any desktop, minimized ones included, as the seam describes
    /// them (the snapshot keeps to what the current desktop shows).
    std::vector<WindowInfo> allWindows();

    /// KWin's own facts of a window as the script last reported them.
    std::optional<ScriptWindow> kwinFacts(WindowNumber window);

    /// Brings back every window a park marked (this instance's or a dead one's) at the frame
    /// it had before; the marks of windows that are gone are dropped. How many came back.
    int unparkMarked();

    /// Runs handler on the main queue whenever KWin's current desktop changes, while the
    /// subscription lives (what a Workspace on KWin reports as the active space changing).
    Subscription onDesktopChanged(std::function<void()> handler);

    /// The screens and desktops as KWin last reported them.
    std::vector<ScriptScreen> screens();
    std::string currentDesktop();
    std::vector<std::string> desktops();

private:
    struct Pending;

    void received(const std::string& json);
    /// Hands events to the subscribers on the main queue.
    void post(std::vector<WindowEvent> out);
    /// Sends one batch and waits for its ack; absent at the deadline.
    std::optional<std::vector<OpResult>> run(std::vector<ScriptOp> ops,
                                             std::unique_lock<std::mutex>& lock,
                                             std::chrono::steady_clock::time_point deadline);
    std::chrono::steady_clock::time_point deadline() const;
    Point hiddenPoint(const Rect& frame) const;
    void writeMarks();

    Dispatch& dispatch_;
    KWinOptions options_;
    ParkMarks marks_;
    ParkMarkMap markMap_;
    Observers<const WindowEvent&> eventObservers_;
    Observers<> desktopObservers_;

    std::mutex lock_;
    std::condition_variable changed_;
    WindowTable table_;
    /// The batches being waited for, and their acks once they come.
    std::set<std::uint64_t> awaited_;
    std::map<std::uint64_t, std::vector<OpResult>> acks_;
    std::uint64_t nextSeq_ = 1;
    double timeout_ = 1.0;
    bool started_ = false;

    std::unique_ptr<ScriptChannel> channel_;
};

/// The desktops of KWin: one list shared by every output (KWin's desktops span them all).
class KWinSpaces final : public Spaces {
public:
    explicit KWinSpaces(KWinWindowSystem& windows)
        : windows_(windows) {}

    SpaceId activeSpace() override;
    std::optional<std::vector<DisplaySpaces>> displays() override;
    bool isDesktop(SpaceId) override { return true; }
    /// The output's name; KWin 5's script sees no names, so "screen-N" by KWin's order there.
    std::optional<std::string> displayId(std::uint32_t displayNumber) override;

private:
    SpaceId numberFor(const std::string& desktop);

    KWinWindowSystem& windows_;
    std::map<std::string, SpaceId> numbers_;
};

/// The script KWin runs, shipped inside the program.
std::string_view bridgeScript();

} // namespace vesk::kwin
