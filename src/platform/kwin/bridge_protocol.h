// The messages between the Vesk process and its script inside KWin: JSON both ways, decoded
// without trusting a field (titles and ids come from other programs).
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/window_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::kwin {

/// One window as the script describes it, in KWin's coordinates.
struct ScriptWindow {
    /// KWin's internalId, a UUID in braces.
    std::string id;
    ProcessId pid = 0;
    /// The desktop file name (a Wayland app id) and the resource class.
    std::string desktopFile;
    std::string resourceClass;
    std::string title;
    Rect frame;
    /// KWin's window type (NET::WindowType: -1 unknown, 0 normal, 1 desktop, 2 dock…).
    int type = 0;
    bool transient = false;
    bool modal = false;
    WindowStates states;
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    /// Position in KWin's stacking order, 0 at the bottom.
    int stacking = 0;
    /// The desktop ids it is on; empty when it is on all of them.
    std::vector<std::string> desktops;
    bool takesFocus = true;
    double opacity = 1;
    /// Kept above other windows; left out of the task bar; left out of the window switcher.
    bool above = false;
    bool skipTaskbar = false;
    bool skipSwitcher = false;
    friend bool operator==(const ScriptWindow&, const ScriptWindow&) = default;
};

/// An output: its whole frame and the work area on it, in KWin's coordinates.
struct ScriptScreen {
    std::string name;
    Rect frame;
    Rect workArea;
    friend bool operator==(const ScriptScreen&, const ScriptScreen&) = default;
};

/// What the script answers for one operation of a batch.
struct OpResult {
    /// False when the window is not there any more.
    bool ok = false;
    /// A placement: the frame it wrote (the parts not written keep the window's own).
    std::optional<Rect> written;
    /// The window's frame read right after the write (stale for a resize: the client has not
    /// answered yet).
    std::optional<Rect> frame;
    /// A placement: the frame the window will take within its size limits.
    std::optional<Rect> expected;
    /// A pointer query: the cursor.
    std::optional<Point> pointer;
    friend bool operator==(const OpResult&, const OpResult&) = default;
};

/// Something the script reports.
struct ScriptEvent {
    enum class Kind : std::uint8_t {
        hello,     ///< the script started: every window, the active one, screens, desktop
        added,     ///< `window`
        removed,   ///< `id`
        activated, ///< `active` (absent: nothing is active)
        frame,     ///< `id`, `frame`
        title,     ///< `id`, `title`
        states,    ///< `id`, `states` (minimized, full screen, shaded)
        maximized, ///< `id`, `maximizedHorizontally`, `maximizedVertically`
        stacking,  ///< `id`, `stacking`
        desktops,  ///< `id`, `desktops`
        flags,     ///< `id`, `window`'s above, skipTaskbar, skipSwitcher and `desktops`
        screens,   ///< `screens`
        desktop,   ///< `desktop`, `allDesktops`: the current desktop or the list changed
        ack,       ///< `seq`, `results`: a batch was carried out
    };
    Kind kind = Kind::hello;
    std::string id;
    int api = 0;
    std::vector<ScriptWindow> windows;
    ScriptWindow window;
    std::optional<std::string> active;
    Rect frame;
    std::string title;
    WindowStates states;
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    int stacking = 0;
    std::vector<std::string> desktops;
    std::vector<ScriptScreen> screens;
    std::string desktop;
    /// Every desktop's id, in KWin's order (hello and desktop).
    std::vector<std::string> allDesktops;
    std::uint64_t seq = 0;
    std::vector<OpResult> results;
};

/// The events of one message, in order; malformed entries are left out, a malformed message
/// gives none.
std::vector<ScriptEvent> decodeEvents(std::string_view json);

/// How a park hides a window.
enum class ParkStyle : std::uint8_t {
    offScreen, ///< a frame outside every output
    minimize,
};

/// One operation for the script.
struct ScriptOp {
    /// overlay: a placement of one of this program's own windows, which also keeps it above
    /// the others, on every desktop and out of the task bar, pager and switcher.
    enum class Kind : std::uint8_t { place, focus, park, overlay, pointer, ping };
    Kind kind = Kind::ping;
    std::string id;
    /// place: the frame, and which parts of it to write.
    Rect frame;
    bool move = true;
    bool resize = true;
    /// park: where the window's top-left corner goes (off screen), or minimize.
    Point hiddenAt;
    ParkStyle style = ParkStyle::offScreen;
};

/// Operations carried out in one go and answered by one ack.
struct ScriptBatch {
    std::uint64_t seq = 0;
    std::vector<ScriptOp> ops;
};

/// A poll's reply: the batches in order (an empty array tells the script to poll again).
std::string encodeBatches(const std::vector<ScriptBatch>& batches);

/// The seam's kind of a window from KWin's type and hints.
WindowKind kindOf(const ScriptWindow& window);

} // namespace vesk::kwin
