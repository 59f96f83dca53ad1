// Accessibility: reading and moving other applications' windows, and observing their changes.
#pragma once

#include "model/ids.h"
#include "platform/ax_names.h"
#include "platform/element.h"
#include "platform/value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

/// The outcome of an attribute read: a status and, on success, the value.
struct AxResult {
    AxStatus status = ax::failure;
    Value value;

    bool ok() const { return status == ax::success; }
    friend bool operator==(const AxResult&, const AxResult&) = default;
};

class AxObserver;

/// Called on the main queue for each notification: the observer it was registered on, the
/// element it concerns (the window for "AXResized"/"AXUIElementDestroyed", the new or focused
/// window or the application for the application-level ones) and the notification name.
using AxCallback =
    std::function<void(const AxObserver& observer, const Element& element, std::string_view name)>;

/// An accessibility observer of one application. Notifications are delivered while the observer
/// lives; destroying it unregisters everything it holds.
class AxObserver {
public:
    virtual ~AxObserver() = default;

    /// The application this observer watches.
    virtual ProcessId pid() const = 0;

    /// Registers one notification ("AXWindowCreated", "AXFocusedWindowChanged" on an application
    /// element; "AXUIElementDestroyed", "AXResized" on a window element).
    virtual AxStatus addNotification(const Element& element, std::string_view name) = 0;
};

/// The accessibility interface. Reads are made on the main thread, writes (position, size,
/// main, frontmost, raise) on the writer queue; implementations are safe to call from both.
/// Positions and sizes are global top-left-origin points.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    /// True when the process may control other applications. With prompt, the platform asks the
    /// user for the permission when it is missing.
    virtual bool isProcessTrusted(bool prompt) = 0;

    /// The system-wide element; its messaging timeout is the process-wide timeout.
    virtual Element systemWide() = 0;

    /// The element of the application running under pid (made even when none runs; calls on it
    /// then fail).
    virtual Element application(ProcessId pid) = 0;

    /// How long calls to element's application wait for an answer before giving up with
    /// "cannot complete"; on the system-wide element it sets the default for every element.
    virtual AxStatus setMessagingTimeout(const Element& element, double seconds) = 0;

    /// Reads an attribute: "AXWindows" (array of elements), "AXSubrole", "AXTitle" (strings),
    /// "AXPosition" (point), "AXSize" (size), "AXFocusedWindow" (element), "AXMain",
    /// "AXFrontmost" (bools).
    virtual AxResult copyAttribute(const Element& element, std::string_view attribute) = 0;

    /// Writes an attribute: "AXPosition" with a point, "AXSize" with a size, "AXMain" on a window
    /// and "AXFrontmost" on an application with true.
    virtual AxStatus setAttribute(const Element& element, std::string_view attribute,
                                  const Value& value) = 0;

    /// One attribute of many elements, in order: the same as one `copyAttribute` each, which is
    /// what the default does. A backend that must wait for its server on every read answers all
    /// of them in one wait.
    virtual std::vector<AxResult> copyAttributes(const std::vector<Element>& elements,
                                                 std::string_view attribute);

    /// Writes one attribute of many elements, in order, each with its value: the same as one
    /// `setAttribute` each, which is what the default does. A backend that must ask its server
    /// something before every write asks it for all of them at once. The statuses, in order.
    virtual std::vector<AxStatus>
    setAttributes(const std::vector<std::pair<Element, Value>>& writes, std::string_view attribute);

    /// Performs an action ("AXRaise" on a window: it comes to the front of its application).
    virtual AxStatus performAction(const Element& element, std::string_view action) = 0;

    /// The window number of a window element; absent when the element has none or the call
    /// fails.
    virtual std::optional<WindowNumber> windowNumber(const Element& element) = 0;

    /// Creates an observer for the application pid whose notifications go to callback; null when
    /// the platform refuses.
    virtual std::unique_ptr<AxObserver> createObserver(ProcessId pid, AxCallback callback) = 0;
};

} // namespace vesk
