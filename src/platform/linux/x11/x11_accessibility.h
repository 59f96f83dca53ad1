// X11Accessibility: the accessibility interface over X client windows.
#pragma once

#include "platform/accessibility.h"
#include "platform/linux/x11/ax_observers.h"
#include "platform/linux/x11/desktop.h"

#include <map>
#include <mutex>

namespace vesk::x11 {

/// Elements: the system-wide element, an application per process id, a window per window
/// number (WindowNumbers: unique for the run, even when X reuses the window's id; a destroyed
/// window's element fails at once). Attributes come from the server on every read, except the
/// titles of tracked clients, which their property events keep current: titles from
/// _NET_WM_NAME or WM_NAME, subroles from window types and transient-for hints, positions and
/// sizes as outer frames in global coordinates. Writes go through the window manager (or
/// straight to the window without one) and reads made after them wait until the window manager
/// has carried them out. Every wait is bounded by the messaging timeout, one deadline per call:
/// a vanished window fails with "invalid element", a server that does not answer with "cannot
/// complete". Reads and writes are safe from any thread (titles: main thread); observers are
/// main-thread.
class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(Desktop& desktop);

    /// The connection is live and the root's window list comes back in time.
    bool isProcessTrusted(bool prompt) override;
    Element systemWide() override;
    Element application(ProcessId pid) override;
    AxStatus setMessagingTimeout(const Element& element, double seconds) override;
    AxResult copyAttribute(const Element& element, std::string_view attribute) override;
    AxStatus setAttribute(const Element& element, std::string_view attribute,
                          const Value& value) override;
    /// Positions and sizes of many windows behind one wait for the window manager and in one
    /// round trip; other attributes one by one.
    std::vector<AxResult> copyAttributes(const std::vector<Element>& elements,
                                         std::string_view attribute) override;
    /// Positions or sizes of many windows with the reads every write needs made in one round
    /// trip before the first write goes out; other attributes one by one.
    std::vector<AxStatus> setAttributes(const std::vector<std::pair<Element, Value>>& writes,
                                        std::string_view attribute) override;
    AxStatus performAction(const Element& element, std::string_view action) override;
    std::optional<WindowNumber> windowNumber(const Element& element) override;
    std::unique_ptr<AxObserver> createObserver(ProcessId pid, AxCallback callback) override;

private:
    /// The live window an element names; absent for other elements and destroyed windows.
    std::optional<xcb_window_t> windowOf(const Element& element) const;
    Element windowElement(xcb_window_t window, ProcessId pid);
    AxResult windowAttribute(xcb_window_t window, std::string_view attribute, Deadline deadline);
    /// The status of a read that found f; a window found gone is marked so.
    AxStatus liveStatus(const WindowFacts& f);
    /// "AXPosition" or "AXSize" from the facts (geometry, extents) of a window and the root's
    /// monitors, read after settling.
    AxResult geometryAttribute(const WindowFacts& f, const RootFacts& root,
                               std::string_view attribute, Deadline deadline);
    AxResult applicationAttribute(ProcessId pid, std::string_view attribute, Deadline deadline);
    /// The window of pid that has (or would get) the keyboard focus: the active window when
    /// pid owns it, else pid's topmost mapped client.
    std::optional<xcb_window_t> focusedWindowOf(ProcessId pid, AxStatus& status, Deadline deadline);
    /// The active window: the window manager's, or the input focus without one.
    std::optional<xcb_window_t> activeWindow(const RootFacts& root, Deadline deadline);

    Desktop& desktop_;
    ObserverHub hub_;
    std::mutex lock_;
    /// The window last made main in each application, for "AXFrontmost".
    std::map<ProcessId, xcb_window_t> lastMain_;
    /// The window the last "AXMain" activated, and the requests noted by then: an
    /// "AXFrontmost" for it with no request in between would ask for the same again.
    std::optional<std::pair<xcb_window_t, std::uint64_t>> lastActivation_;
};

} // namespace vesk::x11
