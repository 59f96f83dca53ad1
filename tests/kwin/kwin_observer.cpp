// The observer's script: the program's own, calling another bus name.
#include "kwin/kwin_observer.h"

#include "platform/kwin/kwin_window_system.h"

#include <fstream>

namespace vesk::test {

// Returns once the copied script has described KWin's windows to table_, or with `error` set. The
// channel's callback fills the table and the other methods read it, both under lock_.
KWinObserver::KWinObserver(const std::filesystem::path& directory, std::string& error) {
    const kwin::ChannelNames names{"com.halvorin.vesk.KWinBridgeObserver", "vesk-bridge-observer"};
    std::string script(kwin::bridgeScript());
    const std::string service = kwin::bridgeService;
    // The search goes on behind the inserted name. Were it to resume at the same place, a new name
    // that contains the old one would match again without end.
    for (std::size_t at = script.find(service); at != std::string::npos;
         at = script.find(service, at + names.service.size())) {
        script.replace(at, service.size(), names.service);
    }
    const auto file = directory / "vesk_bridge_observer.js";
    std::ofstream(file) << script;
    channel_.emplace(
        [this](const std::string& json) {
            std::vector<WindowEvent> ignored;
            {
                // Held for the whole batch, so a reader sees the table before or after a report,
                // not halfway through.
                std::lock_guard hold(lock_);
                for (const kwin::ScriptEvent& event : kwin::decodeEvents(json)) {
                    table_.apply(event, ignored);
                }
            }
            changed_.notify_all();
        },
        names);
    if (!channel_->open(file.string(), error)) {
        return;
    }
    std::unique_lock hold(lock_);
    // The predicate is tested before waiting, so a report that came between open() and the lock is
    // not missed.
    if (!changed_.wait_for(hold, std::chrono::seconds(10), [this] { return table_.described(); })) {
        error = "the observer's script did not report";
    }
}

// The caller holds lock_. waitUntil needs this form, since std::mutex cannot be taken twice by one
// thread.
std::vector<kwin::ScriptWindow> KWinObserver::windowsLocked() const {
    std::vector<kwin::ScriptWindow> all;
    for (const auto& [number, record] : table_.records()) {
        all.push_back(record.facts);
    }
    return all;
}

// None also when the table names an active window it has no record of. The caller holds lock_.
std::optional<std::string> KWinObserver::activeLocked() const {
    const std::optional<WindowNumber> number = table_.active();
    const kwin::WindowRecord* record = number ? table_.find(*number) : nullptr;
    return record != nullptr ? std::optional(record->facts.id) : std::nullopt;
}

std::vector<kwin::ScriptWindow> KWinObserver::windows() {
    std::lock_guard hold(lock_);
    return windowsLocked();
}

std::optional<std::string> KWinObserver::active() {
    std::lock_guard hold(lock_);
    return activeLocked();
}

Rect KWinObserver::screen() {
    std::lock_guard hold(lock_);
    return table_.screens().empty() ? Rect() : table_.screens().front().frame;
}

std::string KWinObserver::desktop() {
    std::lock_guard hold(lock_);
    return table_.currentDesktop();
}

bool KWinObserver::waitUntilDesktopIsNot(const std::string& desktop,
                                         std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock hold(lock_);
    return changed_.wait_until(hold, until, [&] { return table_.currentDesktop() != desktop; });
}

bool KWinObserver::waitUntil(const Condition& condition, std::chrono::milliseconds timeout) {
    // A fixed deadline: reports that do not satisfy the condition do not prolong the wait.
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock hold(lock_);
    // The condition runs with lock_ held, so it must use its arguments and not call back into the
    // observer.
    return changed_.wait_until(hold, until,
                               [&] { return condition(windowsLocked(), activeLocked()); });
}

} // namespace vesk::test
