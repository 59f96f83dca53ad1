// The window-server contract on the simulated desktop.
#include "platform/sim/sim_platform.h"
#include "unit/windowsystem/contract/window_server_contract.h"

namespace vesk::test {
namespace {

/// Drives a simulated desktop with one 1440 x 900 screen.
class SimDesktopDriver : public DesktopDriver {
public:
    // The screen's frame has to equal what primaryFrame() reports, because both spell out the same
    // numbers separately; change one and the other must follow.
    SimDesktopDriver() {
        sim::SimScreen screen;
        screen.frame = {0, 0, 1440, 900};
        sim_.desktop().addScreen(screen);
    }

    Platform platform() override { return sim_.platform(); }
    Rect primaryFrame() override { return {0, 0, 1440, 900}; }

    // Registers a new application on every call, even for a repeated title, and opens one window
    // owned by it. The first call yields process 701 with identifier "com.example.app701", the
    // second 702 with "com.example.app702".
    DriverWindow openApplication(const std::string& title, const Rect& frame) override {
        sim::SimApp app;
        app.pid = nextPid_++;
        app.applicationId = "com.example.app" + std::to_string(app.pid);
        const ProcessId pid = sim_.desktop().addApp(app);
        sim::SimWindow window;
        window.owner = pid;
        window.title = title;
        window.frame = frame;
        return {pid, sim_.desktop().addWindow(window)};
    }

    // The dialog is tied to its parent only through the shared process id; the parent's window
    // number is not passed on.
    DriverWindow openDialog(const DriverWindow& parent, const Rect& frame) override {
        sim::SimWindow window;
        window.owner = parent.pid;
        window.kind = WindowKind::dialog;
        window.frame = frame;
        return {parent.pid, sim_.desktop().addWindow(window)};
    }

    std::string applicationIdentifier(ProcessId pid) override {
        return sim_.desktop().app(pid)->applicationId.value_or("");
    }

    void closeWindow(const DriverWindow& window) override {
        sim_.desktop().closeWindow(window.number);
    }

    void userResize(const DriverWindow& window, const Rect& frame) override {
        sim_.desktop().userResize(window.number, frame);
    }

    // Empty once the desktop no longer has the window, so a caller can tell a closed window from
    // one that has merely moved.
    std::optional<Rect> actualFrame(const DriverWindow& window) override {
        auto w = sim_.desktop().window(window.number);
        return w ? std::optional<Rect>(w->frame) : std::nullopt;
    }

    void settle() override { sim_.settle(); }

    void pass(double seconds) override {
        sim_.advance(seconds);
        sim_.settle();
    }

    // Evaluates the condition once, after settling, and does not advance the clock. A condition
    // that depends on elapsed time needs pass() first, otherwise it comes back false.
    bool settleUntil(const std::function<bool()>& condition) override {
        sim_.settle();
        return condition();
    }

private:
    sim::SimPlatform sim_;
    ProcessId nextPid_ = 701;
};

// The factory builds a new driver, and with it a new desktop, on each call, so windows and process
// ids do not carry over between drivers.
INSTANTIATE_TEST_SUITE_P(Sim, WindowServerContract,
                         testing::Values(ContractBackend{
                             "sim", [] { return std::make_unique<SimDesktopDriver>(); }}),
                         contractBackendName);

} // namespace
} // namespace vesk::test
