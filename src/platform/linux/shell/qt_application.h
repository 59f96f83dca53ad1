// QtApplication: the application object over Qt's event loop.
#pragma once

#include "platform/application.h"

#include <optional>

namespace vesk {

/// Needs the process's QGuiApplication (or QApplication). Every activation policy reads the
/// same on X11: the program never shows in a task bar, having no windows of the kind. `exit`
/// ends the event loop (or keeps `run` from starting it) and `run` returns; the entry then
/// returns `exitStatus()` from main, so the toolkit goes down in order. Main thread only.
class QtApplication final : public Application {
public:
    void runLoopFor(double seconds) override;
    void setDelegate(ApplicationDelegate* delegate) override { delegate_ = delegate; }
    void setActivationPolicy(ActivationPolicy) override {}
    /// Tells the delegate it finished launching on the loop's first turn, then runs the loop
    /// until exit (or terminate).
    void run() override;
    void terminate() override;
    void exit(int status) override;

    /// The status of the first exit; 0 when none happened.
    int exitStatus() const { return exitStatus_.value_or(0); }

private:
    ApplicationDelegate* delegate_ = nullptr;
    std::optional<int> exitStatus_;
    bool terminating_ = false;
    bool running_ = false;
};

} // namespace vesk
