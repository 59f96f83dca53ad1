// The simulated URL loader.
#include "platform/sim/sim_url_loader.h"

namespace vesk::sim {

// Holds completions in arrival order and answers them oldest first, each on the loader's serial
// queue.
SimUrlLoader::SimUrlLoader(SimDispatch& dispatch, SimJournal* journal)
    : dispatch_(dispatch)
    , journal_(journal)
    , queue_(dispatch.serialQueue(queueLabel)) {}

void SimUrlLoader::load(const UrlRequest& request,
                        std::function<void(std::optional<std::string> data)> completion) {
    if (journal_ != nullptr) {
        journal_->add("load " + request.url);
    }
    requests_.push_back(request);
    // An empty completion is queued too, so that each respond call matches one request.
    pending_.push_back(std::move(completion));
}

bool SimUrlLoader::respond(std::optional<std::string> data) {
    if (pending_.empty()) {
        return false;
    }
    auto completion = std::move(pending_.front());
    pending_.pop_front();
    // Only queued here: respond returns before the completion has run. The context is noted even
    // for an empty completion.
    queue_->async([this, completion = std::move(completion), data = std::move(data)] {
        lastContext_ = dispatch_.context();
        if (completion) {
            completion(data);
        }
    });
    return true;
}

} // namespace vesk::sim
