// The systems the peer benchmark switches: each a private X server with xterms on two sides
// (cards, desktops or workspaces), and the ways to ask it for a switch.
#pragma once

#include "card_homes.h"
#include "i3_ipc.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "spawn.h"
#include "switch_observer.h"
#include "switch_table.h"
#include "vesk_instance.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {
class Controller;
class LinuxPlatform;
} // namespace vesk

namespace vesk::bench {

/// Silence that ends a switch.
inline constexpr std::chrono::milliseconds quietGap{80};

/// One system; each of its rows is one way of asking it to show the other side.
class Desk {
public:
    virtual ~Desk() = default;
    std::vector<SwitchRow> rows;
    /// Shows the other side by the row's way and records the figures.
    virtual void switchBy(std::size_t row) = 0;

protected:
    Desk() = default;
    /// The session, its observer and perSide xterms on the first side; false (rows skipped
    /// with the reason) when something did not come up.
    bool open(test::XSession::WindowManager wm);
    /// perSide xterms; with a group, of that class and titled group-1, group-2 and so on.
    std::vector<xcb_window_t> startXterms(int count, const std::string& group = {});
    /// Waits for the burst of a request made at start and runs quieted at its end; late events
    /// are watched on fluxbox.
    SwitchTiming settle(Clock::time_point start, const std::function<void()>& pump,
                        const std::function<void()>& quieted = {});
    /// Waits for a show's burst, then for the engine's quiet period after a show.
    void settleCalmly(const std::function<void()>& pump);
    void record(SwitchRow& row, const SwitchTiming& timing);
    /// Counts the windows out of place with side_ shown into row, and when there are any,
    /// those still out of place a second later.
    void countMisplaced(SwitchRow& row, const CardHomes& homes, const std::function<void()>& pump);
    void skipAll(const std::string& why);

    std::unique_ptr<test::XSession> session_;
    std::unique_ptr<test::XProbe> probe_;
    std::unique_ptr<SwitchObserver> observer_;
    /// The side on screen: 0 or 1.
    int side_ = 0;
};

/// Vesk's engine on its X11 backend in this process: two cards of perSide xterms, switched by
/// `Controller::step`, and `others` xterms more in cards of four that are never shown; every
/// switch checks that each window is where it belongs and counts the backend's replies and
/// round trips.
class VeskDesk : public Desk {
public:
    VeskDesk(test::XSession::WindowManager wm, int perSide, int others = 0);
    ~VeskDesk() override;
    void switchBy(std::size_t row) override;

private:
    void pump();

    std::string files_;
    std::unique_ptr<LinuxPlatform> backend_;
    std::unique_ptr<Controller> controller_;
    CardHomes homes_;
};

/// fluxbox with the xterms on desktops 1 and 2: the EWMH desktop message from this process,
/// and `wmctrl -s`.
class FluxboxDesk : public Desk {
public:
    explicit FluxboxDesk(int perSide);
    void switchBy(std::size_t row) override;

private:
    void sendDesktop(int desktop);
};

/// i3 with the xterms on workspaces 1 and 2: its IPC command from this process, and `i3-msg`.
class I3Desk : public Desk {
public:
    explicit I3Desk(int perSide);
    void switchBy(std::size_t row) override;

private:
    std::unique_ptr<I3Ipc> ipc_;
};

/// The least a client-side switch can ask of the server: every window of both sides moved
/// (the shown side's to their homes and raised, the other side's to the park corner) and the
/// first shown one focused, in one flush from a bare connection, asking nothing back. On
/// fluxbox it is what the window manager needs to carry out a card switch's requests.
///
/// With iconify, the switch that hides where a window manager keeps corner moves on screen: the
/// other side iconified (WM_CHANGE_STATE), the shown side's windows moved home, raised and each
/// activated (the only way mutter and muffin bring a minimized window back), the first last.
class FloorDesk : public Desk {
public:
    FloorDesk(test::XSession::WindowManager wm, int perSide, bool iconify = false);
    void switchBy(std::size_t row) override;

private:
    std::array<std::vector<xcb_window_t>, 2> sides_;
    bool managed_ = false;
    bool iconify_ = false;
};

/// Window managers that keep a window moved to the park corner wholly on screen (mutter,
/// muffin): there a hiding switch iconifies, and has a floor of its own.
bool keepsCornerMovesOnScreen(test::XSession::WindowManager wm);

/// `true` started and reaped: the cost of a process start alone.
class ProcessStartDesk : public Desk {
public:
    ProcessStartDesk();
    void switchBy(std::size_t row) override;
};

/// The built program (`vesk`, which becomes `vesk-program`) running under a window manager or
/// without one, in a home of its own whose groups file makes two cards of perSide xterms
/// (classes "VeskPeerA" and "VeskPeerB"). Switched by `vesk vesk://next` and `vesk://prev`
/// spawned, and by the same URL handed over its socket from this process (the command's
/// arrival; a third row takes from there to the show's log line); every switch checks that
/// each window is where it belongs.
///
/// With a trace file, the program reaches the server through xtrace, which writes every request,
/// reply and event it passes with its CLOCK_MONOTONIC time there (the proxy adds its own
/// latency: for reading which wait is for what, not for timing).
class VeskCommandDesk : public Desk {
public:
    VeskCommandDesk(const std::string& executable, test::XSession::WindowManager wm, int perSide,
                    const std::string& traceFile = {});
    ~VeskCommandDesk() override;
    void switchBy(std::size_t row) override;
    /// When the last URL was handed over (steady clock, which is CLOCK_MONOTONIC here).
    Clock::time_point lastSent() const { return lastSent_; }

private:
    /// The side shown now, from the frames: 0 or 1, none when it is neither card whole.
    std::optional<int> shownSide();
    /// Shows the other card: next from the first, prev from the second.
    std::string urlToOther() const { return side_ == 0 ? "vesk://next" : "vesk://prev"; }

    std::string executable_;
    std::array<std::vector<xcb_window_t>, 2> sides_;
    std::unique_ptr<VeskInstance> vesk_;
    CardHomes homes_;
    Clock::time_point lastSent_{};
};

} // namespace vesk::bench
