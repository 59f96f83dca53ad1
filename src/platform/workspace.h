// Workspace: running applications, the active one, workspace notifications and opening URLs.
#pragma once

#include "model/ids.h"
#include "platform/subscription.h"
#include "scene/image.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

/// How an application appears: regular (a Dock icon) is the only policy that is observed.
enum class ActivationPolicy : std::uint8_t { regular = 0, accessory = 1, prohibited = 2 };

/// A snapshot of a running application.
struct RunningApplication {
    ProcessId pid = 0;
    std::optional<std::string> applicationId;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool terminated = false;
    std::optional<Image> icon;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

/// The shared workspace. Calls are made on the main thread; notification handlers are called on
/// the main queue for as long as their subscription lives.
class Workspace {
public:
    virtual ~Workspace() = default;

    /// The process id of this program itself.
    virtual ProcessId currentProcessId() = 0;

    /// Every running application, in the platform's order.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    /// The application running under pid; absent when none runs (a terminated one is gone).
    virtual std::optional<RunningApplication> application(ProcessId pid) = 0;

    /// The application that receives key events; absent when there is none.
    virtual std::optional<RunningApplication> activeApplication() = 0;

    /// The active space changed (on any display).
    virtual Subscription onActiveSpaceChanged(std::function<void()> handler) = 0;

    /// An application became active.
    virtual Subscription
    onApplicationActivated(std::function<void(const RunningApplication&)> handler) = 0;

    /// An application terminated; the snapshot has `terminated` set.
    virtual Subscription
    onApplicationTerminated(std::function<void(const RunningApplication&)> handler) = 0;

    /// The machine woke from sleep.
    virtual Subscription onDidWake(std::function<void()> handler) = 0;

    /// Opens a URL with its default handler; false when it could not be opened.
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace vesk
