// Application: the application object of the process, its run loop and its end.
#pragma once

#include "platform/workspace.h"

namespace vesk {

/// What the application object tells its delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    /// The event loop runs and the application is ready.
    virtual void applicationDidFinishLaunching() = 0;
    /// The application was asked to terminate; it ends the process after this returns.
    virtual void applicationWillTerminate() = 0;
};

/// The shared application object. Main thread only.
class Application {
public:
    virtual ~Application() = default;

    /// Runs the main run loop for that many seconds (before the event loop exists), so that
    /// notifications and other processes' changes are taken in meanwhile.
    virtual void runLoopFor(double seconds) = 0;

    /// The delegate that receives launch and termination; it must outlive the event loop.
    virtual void setDelegate(ApplicationDelegate* delegate) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    /// Runs the event loop: tells the delegate it finished launching, then handles events. Does
    /// not return in normal operation.
    virtual void run() = 0;

    /// Asks the application to terminate: the delegate's `applicationWillTerminate`, then the
    /// end of the process with status 0.
    virtual void terminate() = 0;
    /// Ends the process now with that status. Callers return at once after it, as on a
    /// platform where it does not return.
    virtual void exit(int status) = 0;
};

} // namespace vesk
