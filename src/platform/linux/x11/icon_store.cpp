// Storage of decoded icons by handle.
#include "platform/linux/x11/icon_store.h"

namespace vesk::x11 {

Image IconStore::add(IconImage image) {
    std::lock_guard lock(lock_);
    std::uint64_t id = next_++;
    images_.emplace(id, std::move(image));
    return Image{id};
}

std::optional<IconImage> IconStore::image(Image handle) const {
    std::lock_guard lock(lock_);
    auto it = images_.find(handle.id);
    if (it == images_.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace vesk::x11
