// Contact frames made from swipe travel.
#include "platform/linux/input/swipe_contacts.h"

namespace vesk::x11 {

std::optional<std::vector<TouchContact>> SwipeContacts::begin(int touches) {
    active_ = touches == fingers;
    travel_ = 0;
    if (!active_) {
        return std::nullopt;
    }
    return contacts();
}

std::optional<std::vector<TouchContact>> SwipeContacts::update(double deltaY) {
    if (!active_) {
        return std::nullopt;
    }
    travel_ += deltaY;
    return contacts();
}

std::optional<std::vector<TouchContact>> SwipeContacts::end() {
    if (!active_) {
        return std::nullopt;
    }
    active_ = false;
    return std::vector<TouchContact>{};
}

std::vector<TouchContact> SwipeContacts::contacts() const {
    // Not clamped to the pad: a swipe on the server can travel further than fingers on a pad,
    // and every bit of it should count.
    auto y = static_cast<float>(0.5 - travel_ / padHeight);
    std::vector<TouchContact> frame;
    for (float x : {0.4F, 0.5F, 0.6F}) {
        frame.push_back(TouchContact{contactstate::touching, x, y});
    }
    return frame;
}

} // namespace vesk::x11
