// SimAccessibility: the accessibility interface of the simulated desktop, with a record of
// every call.
#pragma once

#include "platform/accessibility.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dispatch.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::sim {

/// One accessibility call as the simulated platform saw it.
struct AxCall {
    enum class Kind : std::uint8_t {
        read,
        write,
        action,
        windowNumber,
        messagingTimeout,
        createObserver,
        addNotification,
    };
    Kind kind = Kind::read;
    /// Virtual time the call started, on the clock of its context.
    double time = 0;
    /// "main" or the label of the serial queue it was made from.
    std::string context;
    Element element;
    /// Attribute, action or notification name.
    std::string name;
    /// The value written (writes) or read (reads).
    Value value;
    AxStatus status = ax::success;

    friend bool operator==(const AxCall&, const AxCall&) = default;
};

/// The accessibility interface over a SimDesktop.
///
/// Behaviour: calls fail with "API disabled" while the process is not trusted; with "cannot
/// complete" for an application that is not running; a hung application's calls take the
/// messaging timeout of virtual time and fail with "cannot complete"; calls on a closed window
/// fail with "invalid element". Position writes go through the desktop's move policy and are
/// refused by windows that refuse moves; size writes honour minimum sizes and increments and
/// raise "AXResized" when the size changed; "AXMain" focuses the window in its application
/// ("AXFocusedWindowChanged"); "AXFrontmost" activates the application; "AXRaise" brings the
/// window to the front. Notifications reach observers on the main queue.
class SimAccessibility : public Accessibility {
public:
    /// The platform's default messaging timeout.
    static constexpr double defaultTimeout = 6.0;

    SimAccessibility(SimDesktop& desktop, SimDispatch& dispatch);
    ~SimAccessibility() override;

    bool isProcessTrusted(bool prompt) override;
    Element systemWide() override;
    Element application(ProcessId pid) override;
    AxStatus setMessagingTimeout(const Element& element, double seconds) override;
    AxResult copyAttribute(const Element& element, std::string_view attribute) override;
    AxStatus setAttribute(const Element& element, std::string_view attribute,
                          const Value& value) override;
    AxStatus performAction(const Element& element, std::string_view action) override;
    std::optional<WindowNumber> windowNumber(const Element& element) override;
    std::unique_ptr<AxObserver> createObserver(ProcessId pid, AxCallback callback) override;

    /// Queues the notifications of a desktop event to the observers registered for it.
    void deliver(const SimEvent& event);

    // Test side.

    /// Every call, in the order made.
    std::vector<AxCall> calls() const;
    /// Attribute writes and actions only, in the order made.
    std::vector<AxCall> writes() const;
    void clearCalls();
    /// The timeout calls to element's application wait before giving up.
    double timeout(const Element& element) const;
    /// Live observers and their registrations (element, notification), by application.
    std::size_t observerCount(ProcessId pid) const;
    std::vector<std::pair<Element, std::string>> registrations(ProcessId pid) const;

private:
    struct Registry;
    class Observer;

    /// The failure every call to element meets before its attribute is looked at, or success.
    /// A hung application's call takes the timeout here.
    AxStatus reachable(const Element& element);
    AxStatus addNotification(const Observer& observer, const Element& element,
                             std::string_view name);
    void record(AxCall call);

    SimDesktop& desktop_;
    SimDispatch& dispatch_;
    std::shared_ptr<Registry> registry_;
    mutable std::mutex mutex_;
    std::vector<AxCall> calls_;
    double globalTimeout_ = defaultTimeout;
    std::unordered_map<Element, double> timeouts_;
};

} // namespace vesk::sim
