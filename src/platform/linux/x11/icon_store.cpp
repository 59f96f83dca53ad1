// Reference-counted storage of decoded icons by handle.
#include "platform/linux/x11/icon_store.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace vesk::x11 {

namespace {

// Keeps each distinct icon once, found by hash when added and by id afterwards. Ids come from one
// counter shared with themed classes, so an id names either pixels or a class and release ignores
// the themed ones. When an image's last reference goes it joins a queue of released images, from
// which add can revive it until forgetReleased drops it. The byte totals have to change together
// with the maps and that queue.
std::size_t bytesOf(const IconImage& image) {
    return image.pixels.size() * sizeof(std::uint32_t);
}

// The dimensions are mixed in so that equal pixel data in a 16 × 32 and a 32 × 16 icon tends to
// hash apart. Collisions do no harm, since add compares whole images.
std::size_t hashOf(const IconImage& image) {
    const std::string_view pixels(reinterpret_cast<const char*>(image.pixels.data()),
                                  bytesOf(image));
    return std::hash<std::string_view>{}(pixels) ^ (std::size_t{image.width} << 1) ^
           (std::size_t{image.height} << 17);
}

} // namespace

Image IconStore::add(IconImage image) {
    const std::size_t hash = hashOf(image);
    // An animated or badged icon cycles through a few images: each is held once.
    for (auto [it, end] = byHash_.equal_range(hash); it != end; ++it) {
        Entry& entry = images_.at(it->second);
        if (entry.image == image) {
            // A count of zero means the id waits in the released queue. It must leave the queue
            // here, or forgetReleased could drop an image that is referenced again.
            if (entry.references++ == 0) {
                released_.remove(it->second);
                releasedBytes_ -= bytesOf(entry.image);
            }
            return Image{it->second};
        }
    }
    const std::uint64_t id = next_++;
    // The size is counted before the image is moved into its entry, which may leave the pixels
    // empty.
    bytes_ += bytesOf(image);
    images_.emplace(id, Entry{std::move(image), 1, hash});
    byHash_.emplace(hash, id);
    return Image{id};
}

Image IconStore::themed(const std::string& className) {
    for (const auto& [id, name] : themed_) {
        if (name == className) {
            return Image{id};
        }
    }
    const std::uint64_t id = next_++;
    themed_.emplace(id, className);
    return Image{id};
}

void IconStore::release(Image handle) {
    auto it = images_.find(handle.id);
    if (it == images_.end() || it->second.references == 0) {
        return;
    }
    if (--it->second.references == 0) {
        released_.push_back(handle.id);
        releasedBytes_ += bytesOf(it->second.image);
        forgetReleased();
    }
}

// Drops the oldest first until the rest fits. Three released images of 3 MiB make 9, over the
// limit of 8, so the first goes and 6 remain; a single image above the limit goes at its last
// release.
void IconStore::forgetReleased() {
    while (releasedBytes_ > releasedLimit && !released_.empty()) {
        const std::uint64_t id = released_.front();
        released_.pop_front();
        auto it = images_.find(id);
        const std::size_t size = bytesOf(it->second.image);
        releasedBytes_ -= size;
        bytes_ -= size;
        // Several ids can share a hash, so only the pair with this id is erased. The loop ends
        // there because erasing invalidates the iterator.
        for (auto [h, end] = byHash_.equal_range(it->second.hash); h != end; ++h) {
            if (h->second == id) {
                byHash_.erase(h);
                break;
            }
        }
        images_.erase(it);
    }
}

std::optional<IconImage> IconStore::image(Image handle) const {
    auto it = images_.find(handle.id);
    if (it == images_.end()) {
        return std::nullopt;
    }
    return it->second.image;
}

std::optional<std::string> IconStore::themeClass(Image handle) const {
    auto it = themed_.find(handle.id);
    if (it == themed_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::size_t IconStore::imageCount() const {
    return images_.size();
}

std::size_t IconStore::imageBytes() const {
    return bytes_;
}

} // namespace vesk::x11
