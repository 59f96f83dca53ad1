// WmSync: waits until the window manager has acted on this program's requests, and reads the
// server's current time.
#pragma once

#include "platform/linux/x11/atoms.h"
#include "platform/linux/x11/connection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vesk::x11 {

/// How a wait for the window manager ended.
enum class Settled : std::uint8_t {
    done,        ///< it carried out every request (or there was none to wait for)
    unconfirmed, ///< not asked (it missed the last barriers), but the server answered
    timedOut,    ///< no answer by the deadline
};

/// Moves and activations that go through the window manager are applied when the window
/// manager gets round to them, not when the request is sent. A read that follows must see the
/// result (parking reads the position back), so reads first settle: a configure request for a
/// private, never mapped window, sent after the writes on the same connection, reaches the
/// window manager (which redirects configure requests of top-level windows) after them, and
/// window managers pass such requests of windows they do not manage straight on. Its
/// ConfigureNotify is awaited on the connection (Connection::EventWait), whichever thread reads
/// it. (Frame-extents requests would be the EWMH way, but fluxbox answers them only for windows
/// it manages.) The same private window gives fresh server time stamps for activation requests.
class WmSync {
public:
    /// Makes the private window; null when the server does not answer.
    static std::unique_ptr<WmSync> open(Connection& connection, const Atoms& atoms);
    ~WmSync();

    /// Called after each request the window manager carries out.
    void noteRequest() { sent_.fetch_add(1); }
    /// The requests noted so far.
    std::uint64_t requests() const { return sent_.load(); }

    /// Returns once the window manager has handled every request noted before the call, or at
    /// the deadline. Without a window manager (managed false) requests take effect in order and
    /// nothing is waited for. After two barriers in a row that the window manager did not
    /// answer while the server did (a window manager that does not pass the request on), a
    /// plain round trip stands in for the barrier until `retryAfter` has passed, so that each
    /// wait stays bounded by one timeout; then the barrier is tried again. A barrier that timed
    /// out because the server answered nobody (another client's grab) is no miss.
    Settled settle(bool managed, Deadline deadline);

    /// How long the barrier is left alone after it missed twice in a row.
    static constexpr std::chrono::milliseconds retryAfter{500};

    /// Asks the server for its current time without waiting: serverTime then takes the answer,
    /// which comes while other requests are under way.
    void askServerTime();
    /// The server's current time (the answer to askServerTime when one is under way);
    /// XCB_CURRENT_TIME when it does not answer in time.
    xcb_timestamp_t serverTime(Deadline deadline);

    /// Barriers and time stamps waited for, for measurements.
    std::uint64_t waits() const { return waits_; }

private:
    WmSync(Connection& connection, const Atoms& atoms, xcb_window_t window);
    /// Asks for a time stamp, its answer awaited from now on. Lock held.
    void sendTimeRequest();

    Connection& connection_;
    const Atoms atoms_;
    xcb_window_t window_;
    /// The main thread (flushes, restores) and the writer thread (transactions) both settle
    /// and ask for time stamps.
    std::mutex lock_;
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> waits_{0};
    std::uint64_t settled_ = 0;
    std::uint16_t width_ = 1;
    /// The wait for the answer to a time stamp asked for and not yet taken, and the answer
    /// (written under the connection's event lock, read after the wait saw it).
    std::unique_ptr<Connection::EventWait> timeWait_;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    /// Barriers in a row the window manager left unanswered; after two, the barrier is left
    /// alone until retryAt_.
    int misses_ = 0;
    Clock::time_point retryAt_{};
};

} // namespace vesk::x11
