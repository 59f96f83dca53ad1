// WindowTable: one record per KWin window, fed by the script's events; the numbers the seam
// knows windows by; the snapshot.
#pragma once

#include "platform/kwin/bridge_protocol.h"
#include "platform/window_system.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::kwin {

/// Everything known about one window.
struct WindowRecord {
    WindowNumber number = 0;
    ScriptWindow facts;
    /// Frame events seen for it (the confirmations of writes count them).
    std::uint64_t frameChanges = 0;
    /// Hidden by a park of this program: listed at `parkCorner`, the place the park asked
    /// for; hidden at `hiddenAt` (off screen) or minimized.
    bool parked = false;
    Point parkCorner;
    Point hiddenAt;
    ParkStyle parkStyle = ParkStyle::offScreen;
    /// A park of this program's is under way: the frames KWin reports until its answer (a late
    /// resize of the placement before it among them) are its own steps, not someone's move.
    bool parking = false;
};

/// Not thread-safe: its owner holds the lock. KWin's coordinates are the seam's global ones
/// (top-left origin of the layout of outputs).
class WindowTable {
public:
    /// Takes in one event; appends what it means in the seam's words to `out`. A hello
    /// replaces the table, keeping the numbers of windows that are still there (a script
    /// loaded again), and reports the difference.
    void apply(const ScriptEvent& event, std::vector<WindowEvent>& out);

    WindowRecord* find(WindowNumber number);
    const WindowRecord* find(WindowNumber number) const;
    WindowRecord* find(const std::string& id);

    /// The windows on the current desktop that are shown or parked by this program, front to
    /// back.
    std::vector<WindowInfo> snapshot() const;
    /// One window as the seam describes it.
    WindowInfo describe(const WindowRecord& record) const;
    std::optional<WindowNumber> active() const { return active_; }
    const std::vector<ScriptScreen>& screens() const { return screens_; }
    const std::string& currentDesktop() const { return desktop_; }
    const std::vector<std::string>& desktops() const { return desktops_; }
    const std::map<WindowNumber, WindowRecord>& records() const { return records_; }

    /// True once a hello came.
    bool described() const { return described_; }

private:
    WindowNumber numberFor(const std::string& id);
    void frameChanged(WindowRecord& record, const Rect& frame, std::vector<WindowEvent>& out);

    std::map<WindowNumber, WindowRecord> records_;
    /// Every id numbered this run, so a number is never given twice.
    std::map<std::string, WindowNumber> numbers_;
    WindowNumber next_ = 1;
    std::optional<WindowNumber> active_;
    /// KWin activates a new window before it reports it: the id waits for its window.
    std::string activeId_;
    std::vector<ScriptScreen> screens_;
    std::string desktop_;
    std::vector<std::string> desktops_;
    bool described_ = false;
};

} // namespace vesk::kwin
