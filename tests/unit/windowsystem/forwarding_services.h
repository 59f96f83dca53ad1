// A window system that forwards to another while counting reads, hiding chosen windows or
// acting in the middle of a write: how a test shows what the bridge asked, and what it does
// when the window system answers less than it was asked.
#pragma once

#include "platform/window_system.h"

#include <functional>
#include <set>

namespace vesk::test {

/// Forwards to a WindowSystem. Counts `windows()` and `window()` calls; `window()` of the
/// windows in `unknown` is absent (a window the window system cannot tell about) and `reported`
/// may change what it tells of the others; `beforeApply`
/// runs before each transaction is forwarded (to act while a writer job is in the middle of its
/// work) and `afterApply` may change the answer.
class InterposedWindowSystem : public WindowSystem {
public:
    explicit InterposedWindowSystem(WindowSystem& inner)
        : inner_(inner) {}

    int snapshots = 0;
    int lookups = 0;
    std::set<WindowNumber> unknown;
    std::function<void(WindowInfo&)> reported;
    std::function<void(const Transaction&)> beforeApply;
    std::function<void(TransactionResult&)> afterApply;

    bool isTrusted(bool prompt) override { return inner_.isTrusted(prompt); }
    void setTimeout(double seconds) override { inner_.setTimeout(seconds); }
    std::optional<std::vector<WindowInfo>> windows() override {
        ++snapshots;
        return inner_.windows();
    }
    std::optional<WindowInfo> window(WindowNumber id) override {
        ++lookups;
        if (unknown.contains(id)) {
            return std::nullopt;
        }
        auto info = inner_.window(id);
        if (info && reported) {
            reported(*info);
        }
        return info;
    }
    std::optional<WindowNumber> activeWindow() override { return inner_.activeWindow(); }
    Subscription onEvent(std::function<void(const WindowEvent&)> handler) override {
        return inner_.onEvent(std::move(handler));
    }
    TransactionResult apply(const Transaction& transaction) override {
        if (beforeApply) {
            beforeApply(transaction);
        }
        TransactionResult result = inner_.apply(transaction);
        if (afterApply) {
            afterApply(result);
        }
        return result;
    }
    void flush() override { inner_.flush(); }

private:
    WindowSystem& inner_;
};

} // namespace vesk::test
