// Connection: one thread-safe xcb connection whose every reply wait is bounded by a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace vesk::x11 {

/// Frees what xcb hands out with malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

/// A reply (or error) owned by the caller.
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

/// How a reply wait ended.
enum class WaitStatus : std::uint8_t {
    ok,      ///< the reply is there
    error,   ///< the server answered with an error (a vanished window: BadWindow)
    timeout, ///< no answer before the deadline
    broken,  ///< the connection is gone
};

/// A reply with the way its wait ended; `errorCode` is the X error code on `error`.
template <typename T>
struct Reply {
    Owned<T> value;
    WaitStatus status = WaitStatus::broken;
    std::uint8_t errorCode = 0;

    bool ok() const { return status == WaitStatus::ok && value != nullptr; }
    T* operator->() const { return value.get(); }
};

/// The X connection shared by the main thread (reads, events) and the writer thread (writes and
/// their read-backs). xcb itself is thread-safe; this class adds waits that never block past a
/// deadline: a server that is grabbed by another client, or a connection that stalls, makes a
/// call fail with a timeout instead of hanging the program.
class Connection {
public:
    /// Connects to displayName (the environment's DISPLAY when empty); null when that fails.
    static std::unique_ptr<Connection> open(const std::string& displayName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    /// Whether the server has the X-Resource extension (process ids of clients).
    bool hasResourceExtension() const { return hasRes_; }
    /// Whether the server has RandR 1.5 monitors.
    bool hasMonitors() const { return hasMonitors_; }
    /// The XInput 2 version the server agreed to for this connection (major * 100 + minor: 204
    /// for gestures, 201 and up for raw events on the root); 0 without XInput 2.
    int xinputVersion() const { return xinputVersion_; }
    /// The major opcode of XInput (the extension field of its generic events); 0 without it.
    std::uint8_t xinputOpcode() const { return xinputOpcode_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t& screen() const { return *screen_; }
    int fileDescriptor() const;
    bool isBroken() const;

    /// The bound of every reply wait, in seconds (the messaging timeout).
    void setTimeout(double seconds);
    double timeout() const;
    /// Now plus the timeout.
    Deadline deadline() const;

    void flush();

    /// Waits for the reply of a request sent with sequence number `sequence` until `deadline`.
    /// A reply that is not taken in time is discarded when it arrives.
    Reply<void> waitRaw(unsigned int sequence, Deadline deadline);

    template <typename T, typename Cookie>
    Reply<T> wait(Cookie cookie, Deadline deadline) {
        Reply<void> raw = waitRaw(cookie.sequence, deadline);
        return Reply<T>{Owned<T>(static_cast<T*>(raw.value.release())), raw.status, raw.errorCode};
    }

    /// Sends a request that makes a round trip and waits for it: afterwards the server has
    /// handled every request sent before. Returns the status of that wait.
    WaitStatus sync(Deadline deadline);

    /// Whether a checked request without a reply succeeded: ok, error (with its code), or why
    /// it is unknown.
    Reply<void> check(xcb_void_cookie_t cookie, Deadline deadline);
    /// check for several requests, with one round trip for all of them.
    std::vector<Reply<void>> checkAll(const std::vector<xcb_void_cookie_t>& cookies,
                                      Deadline deadline);

    /// For measurements: replies taken, and the waits among them that found their reply not
    /// yet read and had to wait for the server. A batch of pipelined requests costs one such
    /// wait, or a few when its replies come in separate reads.
    std::uint64_t replies() const { return replies_; }
    /// The highest sequence number whose reply (or error) has been waited for: anything a
    /// caller learnt from a reply, it learnt from the server's state at or before it.
    unsigned int answeredUpTo() const { return answered_; }
    std::uint64_t serverWaits() const { return serverWaits_; }

    /// Called (from any thread) after a wait read from the socket: events may now sit in xcb's
    /// queue without the socket becoming readable again, so the event reader must look.
    void setEventsQueuedHook(std::function<void()> hook);

    /// Takes the next event that is already read, without touching the socket.
    Owned<xcb_generic_event_t> queuedEvent();
    /// Reads what the socket holds and takes the next event; null when there is none.
    Owned<xcb_generic_event_t> pollEvent();

    /// Called with every event as it comes off xcb's queue, before anyone takes it, on the
    /// thread that takes it and under the connection's event lock (so it must not read from
    /// the connection): what the server has told so far, for state kept from events. Set
    /// before events are selected.
    void setEventWatcher(std::function<void(const xcb_generic_event_t*)> watcher);
    /// Reads every event the socket holds now and shows it to the watcher; the events wait
    /// for pollEvent and queuedEvent in order. Afterwards the watcher has seen every event the
    /// server sent before the call.
    void catchUp();
    /// For a loop that takes events with pollEvent until one matches: blocks until the socket
    /// is readable or the deadline comes, and then tells to look again; false, without
    /// blocking, once the deadline has passed or the connection broke.
    bool awaitInput(Deadline deadline);

    /// Waits for events that match, from its making on, whichever thread takes them off the
    /// connection (the event pump's included): a thread that waits for what the server or the
    /// window manager did reads the socket itself meanwhile, so it does not rest on the pump,
    /// and leaves every event to the pump. Made before the state it waits on is looked at, so
    /// that no change in between goes unseen.
    class EventWait {
    public:
        /// match runs under the connection's event lock, for every event taken while the wait
        /// lives: it must not use the connection.
        EventWait(Connection& connection, std::function<bool(const xcb_generic_event_t*)> match);
        ~EventWait();
        EventWait(const EventWait&) = delete;
        EventWait& operator=(const EventWait&) = delete;

        /// Returns true once a matching event came since the making or the last call, false
        /// at the deadline (or when the connection broke).
        bool next(Deadline deadline);

    private:
        friend class Connection;
        Connection& connection_;
        std::function<bool(const xcb_generic_event_t*)> match_;
        bool matched_ = false;
        /// Written when another thread's take of the event matched, so that a wait blocked on
        /// the socket wakes at once.
        int wake_;
    };

private:
    Connection(xcb_connection_t* connection, const xcb_screen_t* screen);
    bool probeExtensions();
    void eventsMayBeQueued();
    /// The stash's first event, else xcb's next (read from the socket when readSocket), shown
    /// to the watcher.
    Owned<xcb_generic_event_t> takeEvent(bool readSocket);
    /// Shows an event that came off xcb's queue to the watcher and the waits; event lock held.
    void show(const xcb_generic_event_t* event);

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
    std::atomic<double> timeout_{0.3};
    std::atomic<std::uint64_t> replies_{0};
    std::atomic<std::uint64_t> serverWaits_{0};
    std::atomic<unsigned int> answered_{0};
    bool hasRes_ = false;
    bool hasMonitors_ = false;
    int xinputVersion_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    /// Taken around every removal of an event from xcb's queue, so that the watcher sees them
    /// in order and none is taken past the stash (the pump, the writer thread's waits and
    /// catch-ups all take events); it guards the hook, the watcher and the waits too.
    std::mutex eventLock_;
    std::function<void()> hook_;
    std::deque<Owned<xcb_generic_event_t>> stash_;
    std::function<void(const xcb_generic_event_t*)> watcher_;
    std::vector<EventWait*> waits_;
};

} // namespace vesk::x11
