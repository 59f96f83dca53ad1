// Observers: handlers added from the main thread and called on it, with subscriptions that may
// outlive the owner (a removal after the owner is gone does nothing).
#pragma once

#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::kwin {

template <typename... Args>
class Observers {
public:
    Subscription add(std::function<void(Args...)> handler) {
        std::uint64_t key = 0;
        {
            std::lock_guard lock(state_->lock);
            key = state_->next++;
            state_->all[key] = std::move(handler);
        }
        return Subscription([weak = std::weak_ptr<State>(state_), key] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->lock);
                state->all.erase(key);
            }
        });
    }

    /// A caller of every handler as they are when it runs; does nothing once the owner is gone.
    /// For work queued to the main queue.
    std::function<void(Args...)> notifier() const {
        return [weak = std::weak_ptr<State>(state_)](Args... args) {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            std::vector<std::function<void(Args...)>> current;
            {
                std::lock_guard lock(state->lock);
                for (const auto& [key, handler] : state->all) {
                    current.push_back(handler);
                }
            }
            for (const auto& handler : current) {
                handler(args...);
            }
        };
    }

private:
    struct State {
        std::mutex lock;
        std::map<std::uint64_t, std::function<void(Args...)>> all;
        std::uint64_t next = 1;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace vesk::kwin
