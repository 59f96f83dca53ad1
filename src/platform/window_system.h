// WindowSystem: the managed top-level windows, their events, and the transactions that place,
// park and focus them, in the terms window systems share.
#pragma once

#include "model/geometry.h"
#include "model/ids.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// What a top-level window is for, as its window system types it.
enum class WindowKind : std::uint8_t {
    normal,  ///< a document or application window
    dialog,  ///< a dialog, or a window transient for another or modal
    utility, ///< a palette, toolbar or other floating tool window
    dock,    ///< a panel or task bar
    desktop, ///< the desktop's own background window
    overlay, ///< menus, tooltips, notifications, splash screens, unmanaged pop-ups
};

/// Kinds that live in a layer of their own, never among ordinary windows.
inline bool isLayered(WindowKind kind) {
    return kind == WindowKind::dock || kind == WindowKind::desktop || kind == WindowKind::overlay;
}

/// The states a window system keeps for a window.
struct WindowStates {
    bool minimized = false;
    bool maximized = false; ///< either direction
    bool fullScreen = false;
    bool shaded = false;
    friend bool operator==(const WindowStates&, const WindowStates&) = default;
};

/// One top-level window as the window system last reported it.
struct WindowInfo {
    /// Unique for the run: never given to another window, even where the window system reuses
    /// its own ids.
    WindowNumber id = 0;
    /// The owning process; 0 when unknown.
    ProcessId pid = 0;
    /// The application's id (X11: the class part of WM_CLASS); empty when it has none.
    std::string appId;
    std::string title;
    /// The outer frame (decorations included), global top-left-origin points.
    Rect frame;
    WindowKind kind = WindowKind::normal;
    WindowStates states;
    /// 0 (fully transparent) to 1.
    double opacity = 1;
    /// False for a window that refuses the keyboard focus (X11: no input hint and no
    /// WM_TAKE_FOCUS): focusing it only raises it.
    bool takesFocus = true;
    /// Hidden by a park of this program: listed as if on screen, at `frame` as parked.
    bool parked = false;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

/// Something that happened to a window, or to the desktop, reported on the main queue.
struct WindowEvent {
    enum class Kind : std::uint8_t {
        appeared,       ///< a new top-level window
        closed,         ///< the window is gone
        activated,      ///< the window took the keyboard focus
        moved,          ///< the frame's origin changed (this program's placements included)
        resized,        ///< the frame's size changed (this program's placements included)
        titleChanged,   ///< the title changed
        statesChanged,  ///< minimized, maximized, full-screen or shaded changed
        screensChanged, ///< screens or their work areas changed; `window` is 0
    };
    Kind kind = Kind::appeared;
    WindowNumber window = 0;
    /// The window's process, when known (also for `closed`).
    ProcessId pid = 0;
    friend bool operator==(const WindowEvent&, const WindowEvent&) = default;
};

/// Giving one window a frame.
struct Placement {
    WindowNumber window = 0;
    Rect frame;
    /// Whether the position and the size are written; a window whose frame is known to be
    /// right in one of them is spared that write.
    bool move = true;
    bool resize = true;
    friend bool operator==(const Placement&, const Placement&) = default;
};

/// Hiding one window of a card that is not shown.
struct Park {
    WindowNumber window = 0;
    /// Where the system wants the window's top-left corner: almost entirely off the managed
    /// display. A backend whose window system keeps windows on screen may hide the window
    /// another way (iconify, minimize) and says so in the result.
    Point corner;
    friend bool operator==(const Park&, const Park&) = default;
};

/// What one card switch or layout change asks of the window system, carried out in one go:
/// the placements first, then the focus, then the parks.
struct Transaction {
    std::vector<Placement> placements;
    /// The window to raise and give the keyboard focus (it and its application become active).
    std::optional<WindowNumber> focus;
    std::vector<Park> parks;
};

/// How a write to one window ended, once the window system confirmed it.
enum class WriteOutcome : std::uint8_t {
    done,    ///< carried out (a placement: the window stands at `frame` of its result)
    refused, ///< the window system or the application did not carry it out
    gone,    ///< the window no longer exists
    noAnswer ///< nothing confirmed before the deadline (a stalled server)
};

/// How a park hid its window.
enum class ParkMethod : std::uint8_t {
    corner,    ///< at the corner asked for
    iconified, ///< minimized, because the window system keeps windows on screen
};

/// The answer for one window of a transaction.
struct WriteResult {
    WindowNumber window = 0;
    WriteOutcome outcome = WriteOutcome::done;
    /// A placement or park that was carried out: the window's outer frame as confirmed.
    std::optional<Rect> frame;
    /// A park that was carried out: how.
    ParkMethod method = ParkMethod::corner;
    /// For anything but done: the window system's own words for why (an X error's name, "no
    /// answer within 0.3 s", "kept on screen at 1276, 710").
    std::string reason;
    friend bool operator==(const WriteResult&, const WriteResult&) = default;
};

/// The answers of a transaction, one per placement and park in the order asked, and the focus.
struct TransactionResult {
    std::vector<WriteResult> placements;
    std::vector<WriteResult> parks;
    std::optional<WriteResult> focus;
};

/// The window system. `windows`, `window`, `activeWindow`, `onEvent` and `isTrusted` are
/// called on the main thread; `apply` on the writer queue (never two at once). `setTimeout`
/// before anything else.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// True when this program may move other programs' windows (the window system is there
    /// and answers). With prompt, the platform may ask the user for the permission.
    virtual bool isTrusted(bool prompt) = 0;

    /// How long any call waits for the window system before giving up (seconds).
    virtual void setTimeout(double seconds) = 0;

    /// The top-level windows on the current desktop that are shown, or hidden by a park of this
    /// program, front to back; this program's own windows included (the caller filters).
    /// Absent when the window system does not answer in time: that is no empty desktop.
    virtual std::optional<std::vector<WindowInfo>> windows() = 0;

    /// One window as now known (any desktop); absent when there is no such window or the
    /// window system does not answer.
    virtual std::optional<WindowInfo> window(WindowNumber id) = 0;

    /// The window with the keyboard focus; absent when none has it.
    virtual std::optional<WindowNumber> activeWindow() = 0;

    /// Every event, on the main queue, while the subscription lives.
    virtual Subscription onEvent(std::function<void(const WindowEvent&)> handler) = 0;

    /// Sends every write of the transaction, then waits until the window system confirms each
    /// (bounded by the timeout) and answers per window. Parked windows are marked so that an
    /// instance that dies leaves them for `vesk --unpark` to bring back; a placement takes the
    /// mark away. A placement of a maximized, full-screen, shaded, minimized or parked window
    /// first undoes what would keep it from its frame.
    virtual TransactionResult apply(const Transaction& transaction) = 0;

    /// Returns once every write sent so far has been carried out by the window system (or the
    /// timeout passed): nothing is lost if the process ends right after. Writer queue.
    virtual void flush() = 0;
};

} // namespace vesk
