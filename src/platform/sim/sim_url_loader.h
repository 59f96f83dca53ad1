// SimUrlLoader: the URL loader of the simulated desktop; the test answers each request.
#pragma once

#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_journal.h"
#include "platform/url_loader.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sim {

/// Requests wait until the test answers them; the completion then runs on the loader's own
/// serial queue ("com.halvorin.vesk.loader"), which `SimDispatch::drainQueues` runs.
class SimUrlLoader : public UrlLoader {
public:
    /// Records each request in the journal when one is given.
    explicit SimUrlLoader(SimDispatch& dispatch, SimJournal* journal = nullptr);

    void load(const UrlRequest& request,
              std::function<void(std::optional<std::string> data)> completion) override;

    // Test side.

    /// Every request made, in order.
    const std::vector<UrlRequest>& requests() const { return requests_; }
    /// Requests not answered yet.
    std::size_t pendingCount() const { return pending_.size(); }
    /// Answers the oldest pending request with data (none: no data came back). False when none
    /// is pending.
    bool respond(std::optional<std::string> data);
    /// The label of the queue completions run on.
    static constexpr const char* queueLabel = "com.halvorin.vesk.loader";
    /// The context a completion ran in, the last time one ran.
    const std::string& lastCompletionContext() const { return lastContext_; }

private:
    SimDispatch& dispatch_;
    SimJournal* journal_;
    std::unique_ptr<SerialQueue> queue_;
    std::vector<UrlRequest> requests_;
    std::deque<std::function<void(std::optional<std::string>)>> pending_;
    std::string lastContext_;
};

} // namespace vesk::sim
