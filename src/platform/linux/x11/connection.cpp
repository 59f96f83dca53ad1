// Deadline-bounded reply waits over one shared xcb connection.
#include "platform/linux/x11/connection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

namespace vesk::x11 {

namespace {

// Another thread may read our reply off the socket between our look at xcb's queue and our
// poll(); the poll then sleeps on an empty socket. Short slices bound that stall.
constexpr auto pollSlice = std::chrono::milliseconds(2);

} // namespace

// Succeeds only with a working connection, a screen and a finished extension probe; the failure
// paths before the object exists must disconnect by hand.
std::unique_ptr<Connection> Connection::open(const std::string& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    // xcb reports a failed connect through an object in an error state, which still has to be
    // released with xcb_disconnect.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name asked for: screen number 1 takes one step. A number
    // past the last screen runs rem down to 0, which the check below rejects.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem <= 0 || it.data == nullptr) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // From here the object owns the connection, so a failed probe disconnects through the
    // destructor.
    std::unique_ptr<Connection> result(new Connection(connection, it.data));
    if (!result->probeExtensions()) {
        return nullptr;
    }
    return result;
}

bool Connection::probeExtensions() {
    // xcb drops the whole connection when a request of a missing extension is sent, and asks
    // for an extension's presence with a blocking wait; so the queries go out first and the
    // presence is read only once a bounded round trip has brought their replies in.
    xcb_prefetch_extension_data(connection_, &xcb_res_id);
    xcb_prefetch_extension_data(connection_, &xcb_randr_id);
    xcb_prefetch_extension_data(connection_, &xcb_input_id);
    // One deadline covers the sync and all the version queries, so a slow server cannot use up a
    // full timeout for each.
    Deadline until = deadline();
    if (sync(until) != WaitStatus::ok) {
        return false;
    }
    const auto* res = xcb_get_extension_data(connection_, &xcb_res_id);
    const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    const auto* input = xcb_get_extension_data(connection_, &xcb_input_id);
    if (input != nullptr && input->present != 0) {
        // The server answers with the highest version it has up to the one asked for, and
        // speaks that version to this client from then on.
        auto version = wait<xcb_input_xi_query_version_reply_t>(
            xcb_input_xi_query_version(connection_, 2, 4), until);
        // Version 2.4 is stored as 2 * 100 + 4 = 204. Without a usable answer both fields stay 0,
        // which callers read as no XInput 2.
        if (version.ok() && version->major_version >= 2) {
            xinputOpcode_ = input->major_opcode;
            xinputVersion_ = version->major_version * 100 + version->minor_version;
        }
    }
    hasRes_ = res != nullptr && res->present != 0;
    if (randr != nullptr && randr->present != 0) {
        auto version = wait<xcb_randr_query_version_reply_t>(
            xcb_randr_query_version(connection_, 1, 5), until);
        // Version 1.4 fails and 1.5 passes; the first comparison lets 2.0 through although its
        // minor number is below 5.
        hasMonitors_ =
            version.ok() && (version->major_version > 1 ||
                             (version->major_version == 1 && version->minor_version >= 5));
    }
    if (hasRes_) {
        auto version =
            wait<xcb_res_query_version_reply_t>(xcb_res_query_version(connection_, 1, 2), until);
        // Presence alone is not enough: asking for clients' process ids came with version 1.2 of
        // the extension.
        hasRes_ = version.ok() && (version->server_major > 1 ||
                                   (version->server_major == 1 && version->server_minor >= 2));
    }
    // A version query that fails or times out only leaves its feature off; a broken connection
    // alone makes opening fail here.
    return !isBroken();
}

Connection::Connection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : connection_(connection)
    , screen_(screen) {}

// This also ends the life of screen_, which points into the setup data xcb keeps for the
// connection.
Connection::~Connection() {
    xcb_disconnect(connection_);
}

int Connection::fileDescriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool Connection::isBroken() const {
    return xcb_connection_has_error(connection_) != 0;
}

void Connection::setTimeout(double seconds) {
    // NaN, infinity, zero and negative values leave the former timeout in place; 90 becomes 60.
    if (std::isfinite(seconds) && seconds > 0) {
        timeout_ = std::min(seconds, 60.0);
    }
}

double Connection::timeout() const {
    return timeout_;
}

Deadline Connection::deadline() const {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(timeout_.load()));
}

void Connection::flush() {
    xcb_flush(connection_);
}

// Alternates between looking at xcb's queue and sleeping briefly on the socket until the reply, an
// error, a break or the deadline settles the wait. It may end in eventsMayBeQueued, which takes
// eventLock_, so it must not be called with that lock held.
Reply<void> Connection::waitRaw(unsigned int sequence, Deadline deadline) {
    // The request may still sit in xcb's output buffer, and polling for a reply does not send it.
    xcb_flush(connection_);
    replies_.fetch_add(1);
    bool readSomething = false;
    bool waited = false;
    Reply<void> result;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Nonzero means the sequence is settled, with a reply, an error or neither; zero means the
        // answer is still to come. Looking here before the deadline check lets a wait whose
        // deadline has passed still take a reply that is already in.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
            readSomething = true;
            if (reply != nullptr) {
                result.value.reset(reply);
                result.status = WaitStatus::ok;
            } else if (error != nullptr) {
                result.errorCode = error->error_code;
                result.status = WaitStatus::error;
                std::free(error);
            } else {
                result.status = isBroken() ? WaitStatus::broken : WaitStatus::ok;
            }
            break;
        }
        if (isBroken()) {
            result.status = WaitStatus::broken;
            break;
        }
        auto now = Clock::now();
        if (now >= deadline) {
            // Tells xcb to free the answer when it comes, since nobody will ask for this sequence
            // again.
            xcb_discard_reply(connection_, sequence);
            result.status = WaitStatus::timeout;
            break;
        }
        if (!waited) {
            waited = true;
            serverWaits_.fetch_add(1);
        }
        auto slice = std::min<Clock::duration>(deadline - now, pollSlice);
        pollfd descriptor{fileDescriptor(), POLLIN, 0};
        // Rounded up to at least 1 ms: with 0.4 ms left, a poll of 0 ms would spin until the
        // deadline.
        int ms = static_cast<int>(
            std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
        if (::poll(&descriptor, 1, ms) > 0) {
            readSomething = true;
        }
    }
    // Raises answered_ to this sequence but never lowers it: when waits for 120 and then 118 end
    // on two threads, it stays 120. A failed exchange reloads seen, and the loop ends once that is
    // high enough.
    for (unsigned int seen = answered_.load(); seen < sequence;) {
        if (answered_.compare_exchange_weak(seen, sequence)) {
            break;
        }
    }
    if (readSomething) {
        eventsMayBeQueued();
    }
    return result;
}

WaitStatus Connection::sync(Deadline deadline) {
    // The focus itself is of no interest: the server handles one client's requests in order, so
    // this answer proves the earlier ones were handled.
    return waitRaw(xcb_get_input_focus(connection_).sequence, deadline).status;
}

Reply<void> Connection::check(xcb_void_cookie_t cookie, Deadline deadline) {
    return std::move(checkAll({cookie}, deadline).front());
}

// The cookies must come from the checked forms of requests; errors of unchecked ones go to the
// event queue instead. Results keep the order of the cookies.
std::vector<Reply<void>> Connection::checkAll(const std::vector<xcb_void_cookie_t>& cookies,
                                              Deadline deadline) {
    // A request without a reply is known to have succeeded once a later reply arrived.
    WaitStatus synced = sync(deadline);
    std::vector<Reply<void>> results(cookies.size());
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        Reply<void>& result = results[i];
        if (synced != WaitStatus::ok) {
            xcb_discard_reply(connection_, cookies[i].sequence);
            result.status = synced;
            continue;
        }
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // After the sync this settles without waiting: either the request's error is queued or
        // there was none.
        if (xcb_poll_for_reply(connection_, cookies[i].sequence, &reply, &error) != 0 &&
            error != nullptr) {
            result.status = WaitStatus::error;
            result.errorCode = error->error_code;
            std::free(error);
        } else {
            // Success carries no value, so callers must compare status; Reply::ok() also wants a
            // value and would be false here.
            result.status = isBroken() ? WaitStatus::broken : WaitStatus::ok;
        }
        std::free(reply);
    }
    return results;
}

void Connection::setEventsQueuedHook(std::function<void()> hook) {
    std::lock_guard lock(eventLock_);
    hook_ = std::move(hook);
}

void Connection::eventsMayBeQueued() {
    std::function<void()> hook;
    {
        std::lock_guard lock(eventLock_);
        // The hook is copied and run outside the lock because it may take events, which locks the
        // same non-recursive mutex.
        hook = hook_;
    }
    if (hook) {
        hook();
    }
}

Owned<xcb_generic_event_t> Connection::queuedEvent() {
    return takeEvent(false);
}

Owned<xcb_generic_event_t> Connection::pollEvent() {
    return takeEvent(true);
}

Owned<xcb_generic_event_t> Connection::takeEvent(bool readSocket) {
    std::lock_guard lock(eventLock_);
    // Stashed events are older than anything in xcb's queue and were shown when catchUp took them,
    // so they go first and are not shown again.
    if (!stash_.empty()) {
        Owned<xcb_generic_event_t> event = std::move(stash_.front());
        stash_.pop_front();
        return event;
    }
    Owned<xcb_generic_event_t> event(readSocket ? xcb_poll_for_event(connection_)
                                                : xcb_poll_for_queued_event(connection_));
    if (event) {
        show(event.get());
    }
    return event;
}

void Connection::show(const xcb_generic_event_t* event) {
    if (watcher_) {
        watcher_(event);
    }
    for (EventWait* wait : waits_) {
        // Every event goes through match, also while a match waits to be taken: a wait may
        // note which windows its events named.
        if (wait->match_(event) && !std::exchange(wait->matched_, true)) {
            // Only the first match since the last next() writes, so several matches before it make
            // one wake-up. An eventfd takes its count as eight bytes.
            const std::uint64_t one = 1;
            if (::write(wait->wake_, &one, sizeof one) < 0) {
                // Full or closed: the wait finds the match a slice later.
            }
        }
    }
}

Connection::EventWait::EventWait(Connection& connection,
                                 std::function<bool(const xcb_generic_event_t*)> match)
    : connection_(connection)
    , match_(std::move(match))
    , wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    std::lock_guard lock(connection_.eventLock_);
    // Registered last, since another thread's show may call match_ and use wake_ as soon as the
    // lock is released.
    connection_.waits_.push_back(this);
}

Connection::EventWait::~EventWait() {
    {
        std::lock_guard lock(connection_.eventLock_);
        // Removed under the lock before the descriptor closes, so no show can still be using this
        // wait or write to a closed descriptor.
        std::erase(connection_.waits_, this);
    }
    if (wake_ >= 0) {
        ::close(wake_);
    }
}

bool Connection::EventWait::next(Deadline deadline) {
    for (;;) {
        // Runs new events through show on this thread, which may set matched_ for the check below.
        connection_.catchUp();
        {
            std::lock_guard lock(connection_.eventLock_);
            if (std::exchange(matched_, false)) {
                std::uint64_t count = 0;
                // Resets the counter along with the flag, under the lock show sets both with; left
                // unread, it would make every later poll return at once.
                if (::read(wake_, &count, sizeof count) < 0) {
                    // Nothing written (no descriptor): nothing to clear.
                }
                return true;
            }
        }
        const auto now = Clock::now();
        // Checked after the flag, so a match that is already in counts even when the deadline has
        // passed.
        if (now >= deadline || connection_.isBroken()) {
            return false;
        }
        // Woken as soon as the socket holds something, or another thread took the event; one
        // another thread read off the socket and left queued is looked for a slice later.
        const auto slice = std::min<Clock::duration>(deadline - now, pollSlice);
        pollfd descriptors[] = {{connection_.fileDescriptor(), POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(descriptors, wake_ >= 0 ? 2 : 1,
               static_cast<int>(std::max<std::int64_t>(
                   1, std::chrono::ceil<std::chrono::milliseconds>(slice).count())));
    }
}

void Connection::setEventWatcher(std::function<void(const xcb_generic_event_t*)> watcher) {
    // Taking the lock also waits out a watcher call in progress: once this returns, the former
    // watcher no longer runs, which Desktop's destructor relies on.
    std::lock_guard lock(eventLock_);
    watcher_ = std::move(watcher);
}

void Connection::catchUp() {
    bool stashed = false;
    {
        std::lock_guard lock(eventLock_);
        while (auto* event = xcb_poll_for_event(connection_)) {
            show(event);
            // The stash takes ownership here; show only borrowed the event.
            stash_.emplace_back(event);
            stashed = true;
        }
    }
    if (stashed) {
        // These events have left the socket, so it will not turn readable for them; the hook is
        // told once the lock is free.
        eventsMayBeQueued();
    }
}

bool Connection::awaitInput(Deadline deadline) {
    if (isBroken()) {
        return false;
    }
    auto now = Clock::now();
    if (now >= deadline) {
        return false;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd descriptor{fileDescriptor(), POLLIN, 0};
    ::poll(&descriptor, 1, static_cast<int>(std::max<std::int64_t>(1, ms)));
    // True also when the poll merely ran out of time; the caller looks once more, and its next
    // call returns false.
    return true;
}

} // namespace vesk::x11
