// Signal: a list of handlers called in order, each kept as long as its Subscription lives.
#pragma once

#include "platform/subscription.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::x11 {

/// Main-thread multicast. A handler may cancel any subscription, its own included, while the
/// signal runs; a cancelled handler is not called again, even later in the same emission.
template <typename... Args>
class Signal {
public:
    Signal()
        : handlers_(std::make_shared<Map>()) {}

    Subscription connect(std::function<void(Args...)> handler) {
        std::uint64_t id = next_++;
        handlers_->emplace(id, std::make_shared<std::function<void(Args...)>>(std::move(handler)));
        std::weak_ptr<Map> weak = handlers_;
        return Subscription([weak, id] {
            if (auto map = weak.lock()) {
                map->erase(id);
            }
        });
    }

    void fire(Args... args) const {
        std::vector<std::uint64_t> ids;
        ids.reserve(handlers_->size());
        for (const auto& entry : *handlers_) {
            ids.push_back(entry.first);
        }
        auto keep = handlers_;
        for (std::uint64_t id : ids) {
            auto it = keep->find(id);
            if (it == keep->end()) {
                continue;
            }
            auto handler = it->second;
            (*handler)(args...);
        }
    }

    bool empty() const { return handlers_->empty(); }

private:
    using Map = std::map<std::uint64_t, std::shared_ptr<std::function<void(Args...)>>>;
    std::shared_ptr<Map> handlers_;
    std::uint64_t next_ = 1;
};

} // namespace vesk::x11
