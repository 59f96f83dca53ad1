// SimJournal: one ordered record of what the shell's simulated services were asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vesk::sim {

/// Entries such as "status item", "load URL", "url handler", "ignore 15", "source 15",
/// "delegate", "policy 1", "run", "exit 0", in the order the calls came. Main thread.
class SimJournal {
public:
    void add(std::string entry) {
        entries_.push_back(entry);
        if (observer_) {
            observer_(entries_.back());
        }
    }
    const std::vector<std::string>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    /// Called with every entry as it is added: the place to look at other state at that moment.
    void setObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }

private:
    std::vector<std::string> entries_;
    std::function<void(const std::string&)> observer_;
};

} // namespace vesk::sim
