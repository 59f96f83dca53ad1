// A real X desktop driven for the window-server tests.
#include "linux/x11_desktop_driver.h"

#include "linux/qt_loop.h"

#include <unistd.h>

namespace vesk::test {

// Drives a live X session through the Linux backend: it opens client windows, changes them from
// outside the backend and waits for the outcome. The constructor brings up session, probe, backend
// and dispatch in that order and stops at the first failure. platform() hands out the backend's
// parts with its own log and a dispatch that registers its serial queues in a shared set; settle()
// drains that set so queued work is done before a test looks. Clients are steered by text
// commands, and the probe reads the result back from the server.
class TrackingDispatch::Queue final : public SerialQueue {
public:
    Queue(std::unique_ptr<SerialQueue> inner, std::shared_ptr<std::mutex> lock,
          std::shared_ptr<std::set<SerialQueue*>> queues)
        : inner_(std::move(inner))
        , lock_(std::move(lock))
        , queues_(std::move(queues)) {
        std::lock_guard guard(*lock_);
        queues_->insert(this);
    }
    ~Queue() override {
        {
            std::lock_guard guard(*lock_);
            queues_->erase(this);
        }
        // Destroyed after the entry has left the set and the mutex is free, so nothing the inner
        // queue does while shutting down happens under the lock.
        inner_.reset();
    }
    const std::string& label() const override { return inner_->label(); }
    void async(std::function<void()> job) override { inner_->async(std::move(job)); }
    void sync(std::function<void()> job) override { inner_->sync(std::move(job)); }
    void sleep(double seconds) override { inner_->sleep(seconds); }

private:
    std::unique_ptr<SerialQueue> inner_;
    std::shared_ptr<std::mutex> lock_;
    std::shared_ptr<std::set<SerialQueue*>> queues_;
};

TrackingDispatch::TrackingDispatch(Dispatch& inner)
    : inner_(inner)
    , lock_(std::make_shared<std::mutex>())
    , queues_(std::make_shared<std::set<SerialQueue*>>()) {}

std::unique_ptr<SerialQueue> TrackingDispatch::serialQueue(std::string label) {
    // The queue shares ownership of the mutex and the set, so it can still unregister if it
    // outlives this dispatch.
    return std::make_unique<Queue>(inner_.serialQueue(std::move(label)), lock_, queues_);
}

void TrackingDispatch::drainQueues() {
    // The set is copied and the lock dropped before waiting: a job that creates or destroys a
    // queue needs the same mutex and would otherwise deadlock with the drain.
    std::vector<SerialQueue*> queues;
    {
        std::lock_guard guard(*lock_);
        queues.assign(queues_->begin(), queues_->end());
    }
    for (SerialQueue* queue : queues) {
        // On a serial queue an empty synchronous job returns only after the jobs queued before it.
        queue->sync([] {});
    }
}

void RecordingLog::log(std::string_view, std::string_view category, LogLevel,
                       std::string_view message) {
    // Loggers on several threads may append while a test reads; lines() therefore returns a copy
    // made under the same lock.
    std::lock_guard guard(lock_);
    lines_.push_back(std::string(category) + ": " + std::string(message));
}

std::vector<std::string> RecordingLog::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

X11DesktopDriver::X11DesktopDriver(XSession::WindowManager wm) {
    ensureApplication();
    session_ = std::make_unique<XSession>(wm);
    if (!session_->ready()) {
        error_ = session_->error();
        // Returning early leaves backend_ null, which is what ready() reports.
        return;
    }
    probe_ = std::make_unique<XProbe>(session_->display());
    // The process id keeps test processes that run at the same time from sharing a defaults file.
    defaultsPath_ = "/tmp/vesk-driver-defaults-" + std::to_string(::getpid()) + ".json";
    backend_ = LinuxPlatform::open({session_->display(), defaultsPath_});
    if (!backend_) {
        error_ = "the backend did not connect";
        return;
    }
    dispatch_ = std::make_unique<TrackingDispatch>(backend_->dispatch());
}

bool X11DesktopDriver::keepsWindowsOnScreen() const {
    return test::keepsWindowsOnScreen(session_->windowManager());
}

// The result refers to dispatch_ and log_, which this driver owns, so the driver must outlive its
// use.
Platform X11DesktopDriver::platform() {
    Platform p = backend_->platform();
    return Platform{p.windowSystem, p.spaces, p.workspace, p.screens,
                    *dispatch_,     log_,     p.defaults,  p.ui};
}

void X11DesktopDriver::settleFocus(std::uint32_t window) {
    if (session_->managed() && probe_->acceptsFocus(window)) {
        // Fluxbox focuses a new window on its own, a little later; a focus asked for before
        // that would race with it.
        waitUntil([&] { return probe_->activeWindow() == window; }, std::chrono::seconds(2));
    }
}

void X11DesktopDriver::shape(const DriverWindow& window, const Rect& frame) {
    Child* child = process(window.pid);
    if (child == nullptr) {
        return;
    }
    // The extents come as left, right, top, bottom. The client is told its inner size, so they are
    // taken off: an outer 300x200 with extents 1, 1, 20, 4 gives "resize 298 176".
    auto extents = probe_->cardinals(window.number, "_NET_FRAME_EXTENTS");
    double horizontal = 0;
    double vertical = 0;
    if (session_->managed() && extents.size() == 4) {
        horizontal = extents[0] + extents[1];
        vertical = extents[2] + extents[3];
    }
    child->command("resize " + std::to_string(static_cast<int>(frame.width - horizontal)) + " " +
                   std::to_string(static_cast<int>(frame.height - vertical)));
    child->command("move " + std::to_string(static_cast<int>(frame.x)) + " " +
                   std::to_string(static_cast<int>(frame.y)));
    // The result is ignored: a window manager that insists on another frame costs up to three
    // seconds here but doesn't fail the call.
    waitUntil([&] { return probe_->frame(window.number) == frame; }, std::chrono::seconds(3));
}

DriverWindow X11DesktopDriver::openClient(const std::vector<std::string>& arguments,
                                          const Rect& frame) {
    std::vector<std::string> all = arguments;
    all.push_back("--geometry");
    // X geometry syntax, with fractions cut off: Rect(100, 100, 300, 200) becomes
    // "300x200+100+100". Decoration isn't counted yet; shape() corrects that once the window is
    // managed.
    all.push_back(std::to_string(static_cast<int>(frame.width)) + "x" +
                  std::to_string(static_cast<int>(frame.height)) + "+" +
                  std::to_string(static_cast<int>(frame.x)) + "+" +
                  std::to_string(static_cast<int>(frame.y)));
    XSession::Client c = session_->client(all);
    if (c.window == 0) {
        return {};
    }
    waitUntil([&] { return probe_->isManagedAndMapped(c.window); });
    DriverWindow window{c.process->pid(), c.window};
    // Must be stored before shape(), which looks the client up by its pid. The map doesn't own the
    // process.
    processes_[window.pid] = c.process;
    shape(window, frame);
    settleFocus(c.window);
    return window;
}

DriverWindow X11DesktopDriver::openApplication(const std::string& title, const Rect& frame) {
    return openClient({"--title", title}, frame);
}

DriverWindow X11DesktopDriver::openProgram(const std::vector<std::string>& command) {
    // The process isn't entered in processes_, so process() returns null for it and commands such
    // as closeWindow do nothing.
    Child& child = session_->spawn(command);
    // Stays 0 if no managed window turns up before the wait ends, and is returned that way.
    std::uint32_t window = 0;
    waitUntil([&] {
        auto windows = probe_->windowsOf(child.pid());
        if (windows.empty() || !probe_->isManagedAndMapped(windows.front())) {
            return false;
        }
        window = windows.front();
        return true;
    });
    settleFocus(window);
    return {child.pid(), window};
}

DriverWindow X11DesktopDriver::openDialog(const DriverWindow& parent, const Rect&) {
    Child* child = process(parent.pid);
    if (child == nullptr) {
        return {};
    }
    // The client answers with the new window's id in hexadecimal. The dialog belongs to the
    // parent's process, so it is returned with the same pid.
    auto dialog = static_cast<std::uint32_t>(std::stoul(child->command("dialog"), nullptr, 16));
    waitUntil([&] { return probe_->isManagedAndMapped(dialog); });
    return {parent.pid, dialog};
}

std::string X11DesktopDriver::applicationIdentifier(ProcessId) {
    return "VeskTest";
}

Child* X11DesktopDriver::process(ProcessId pid) {
    auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : it->second;
}

void X11DesktopDriver::closeWindow(const DriverWindow& window) {
    if (Child* child = process(window.pid)) {
        child->command("destroy");
    }
}

void X11DesktopDriver::userResize(const DriverWindow& window, const Rect& frame) {
    // Only the size of frame is used. Its decoration is subtracted because xdotool sizes the
    // client window, not the outer frame.
    auto extents = probe_->cardinals(window.number, "_NET_FRAME_EXTENTS");
    double horizontal = 0;
    double vertical = 0;
    if (session_->managed() && extents.size() == 4) {
        horizontal = extents[0] + extents[1];
        vertical = extents[2] + extents[3];
    }
    // Another client changes the size, as the window manager does for a user's drag.
    session_->run({"xdotool", "windowsize", std::to_string(window.number),
                   std::to_string(static_cast<int>(frame.width - horizontal)),
                   std::to_string(static_cast<int>(frame.height - vertical))});
}

std::optional<Rect> X11DesktopDriver::actualFrame(const DriverWindow& window) {
    return probe_->frame(window.number);
}

void X11DesktopDriver::settle() {
    // One step can create work for another, such as a queue job that posts back to the main loop
    // or a request that brings events, so the whole sequence runs twice.
    for (int round = 0; round < 2; ++round) {
        spinPending();
        dispatch_->drainQueues();
        backend_->session().settle();
        backend_->session().connection().sync(backend_->session().connection().deadline());
        // The condition never holds, so the loop spins for the full 5 ms and handles events that
        // arrive late.
        spinUntil([] { return false; }, std::chrono::milliseconds(5));
    }
}

void X11DesktopDriver::pass(double seconds) {
    spinUntil([] { return false; }, std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    settle();
}

bool X11DesktopDriver::settleUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        settle();
        // Checked before the deadline, so the condition is tested at least once and a success on
        // the last round still counts.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Ends early when the condition holds, but true is returned only after another settle()
        // and a fresh check.
        spinUntil(condition, std::chrono::milliseconds(20));
    }
}

} // namespace vesk::test
