// The systems the peer benchmark switches: each a private X server with xterms on two sides
// (cards, desktops or workspaces), and the ways to ask it for a switch.
#pragma once

#include "i3_ipc.h"
#include "linux/x_probe.h"
#include "linux/x_session.h"
#include "spawn.h"
#include "switch_observer.h"
#include "switch_table.h"

#include <chrono>
#include <functional>
#include <memory>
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
    std::vector<xcb_window_t> startXterms(int count);
    /// Waits for the burst of a request made at start; late events are watched on fluxbox.
    SwitchTiming settle(Clock::time_point start, const std::function<void()>& pump);
    void record(SwitchRow& row, const SwitchTiming& timing);
    void skipAll(const std::string& why);

    std::unique_ptr<test::XSession> session_;
    std::unique_ptr<test::XProbe> probe_;
    std::unique_ptr<SwitchObserver> observer_;
    /// The side on screen: 0 or 1.
    int side_ = 0;
};

/// Vesk's engine on its X11 backend in this process: two cards of perSide xterms, switched by
/// `Controller::step`, and `others` xterms more in cards of four that are never shown; every
/// switch checks that each window is where it belongs.
class VeskDesk : public Desk {
public:
    VeskDesk(test::XSession::WindowManager wm, int perSide, int others = 0);
    ~VeskDesk() override;
    void switchBy(std::size_t row) override;

private:
    void pump();
    int misplaced();

    std::string files_;
    std::unique_ptr<LinuxPlatform> backend_;
    std::unique_ptr<Controller> controller_;
    /// Where each side's windows stand when their card is shown (read after a calm show).
    std::vector<std::vector<std::pair<std::uint32_t, Rect>>> homes_;
    /// The windows of the cards never shown.
    std::vector<std::uint32_t> parkedAlways_;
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

/// `true` started and reaped: the cost of a process start alone.
class ProcessStartDesk : public Desk {
public:
    ProcessStartDesk();
    void switchBy(std::size_t row) override;
};

/// A running `vesk` instance on fluxbox with 2 × perSide xterms, switched by `vesk vesk://next`
/// and `vesk://prev`: timed from the spawn and from the command's hand-off (the client's exit).
class VeskCommandDesk : public Desk {
public:
    VeskCommandDesk(const std::string& executable, int perSide);
    void switchBy(std::size_t row) override;

private:
    /// Runs `vesk url` to its end; handOffMs is from its start to its exit.
    SwitchTiming command(const std::string& url, double& handOffMs);

    std::string executable_;
};

} // namespace vesk::bench
