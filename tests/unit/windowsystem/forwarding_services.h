// Seam services that forward to another implementation while counting calls or failing chosen
// reads: how a test shows what the bridge asked, and what it does when a read fails.
#pragma once

#include "platform/accessibility.h"
#include "platform/workspace.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace vesk::test {

/// Forwards to a Workspace and counts `application(pid)` lookups.
class CountingWorkspace : public Workspace {
public:
    explicit CountingWorkspace(Workspace& inner)
        : inner_(inner) {}

    std::map<ProcessId, int> lookups;

    ProcessId currentProcessId() override { return inner_.currentProcessId(); }
    std::vector<RunningApplication> runningApplications() override {
        return inner_.runningApplications();
    }
    std::optional<RunningApplication> application(ProcessId pid) override {
        ++lookups[pid];
        return inner_.application(pid);
    }
    std::optional<RunningApplication> frontmostApplication() override {
        return inner_.frontmostApplication();
    }
    Subscription onActiveSpaceChanged(std::function<void()> handler) override {
        return inner_.onActiveSpaceChanged(std::move(handler));
    }
    Subscription
    onApplicationActivated(std::function<void(const RunningApplication&)> handler) override {
        return inner_.onApplicationActivated(std::move(handler));
    }
    Subscription
    onApplicationTerminated(std::function<void(const RunningApplication&)> handler) override {
        return inner_.onApplicationTerminated(std::move(handler));
    }
    Subscription onDidWake(std::function<void()> handler) override {
        return inner_.onDidWake(std::move(handler));
    }
    bool openURL(const std::string& url) override { return inner_.openURL(url); }

private:
    Workspace& inner_;
};

/// Forwards to an Accessibility, except that reads of the attributes in `failingReads` fail
/// with "cannot complete" (an application that answers some calls and not others), reads of
/// those in `answeredReads` succeed with the value given there (an application answering
/// nonsense), and `beforeWrite` runs before each attribute write is forwarded (to act while a
/// writer job is in the middle of its work).
class InterposedAccessibility : public Accessibility {
public:
    explicit InterposedAccessibility(Accessibility& inner)
        : inner_(inner) {}

    std::set<std::string, std::less<>> failingReads;
    std::map<std::string, Value, std::less<>> answeredReads;
    std::function<void(const Element& element, std::string_view attribute)> beforeWrite;

    bool isProcessTrusted(bool prompt) override { return inner_.isProcessTrusted(prompt); }
    Element systemWide() override { return inner_.systemWide(); }
    Element application(ProcessId pid) override { return inner_.application(pid); }
    AxStatus setMessagingTimeout(const Element& element, double seconds) override {
        return inner_.setMessagingTimeout(element, seconds);
    }
    AxResult copyAttribute(const Element& element, std::string_view attribute) override {
        if (failingReads.contains(attribute)) {
            return {ax::cannotComplete, Value()};
        }
        if (auto answer = answeredReads.find(attribute); answer != answeredReads.end()) {
            return {ax::success, answer->second};
        }
        return inner_.copyAttribute(element, attribute);
    }
    AxStatus setAttribute(const Element& element, std::string_view attribute,
                          const Value& value) override {
        if (beforeWrite) {
            beforeWrite(element, attribute);
        }
        return inner_.setAttribute(element, attribute, value);
    }
    AxStatus performAction(const Element& element, std::string_view action) override {
        return inner_.performAction(element, action);
    }
    std::optional<WindowNumber> windowNumber(const Element& element) override {
        return inner_.windowNumber(element);
    }
    std::unique_ptr<AxObserver> createObserver(ProcessId pid, AxCallback callback) override {
        return inner_.createObserver(pid, std::move(callback));
    }

private:
    Accessibility& inner_;
};

} // namespace vesk::test
