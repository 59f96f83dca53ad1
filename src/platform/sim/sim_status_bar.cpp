// The simulated status bar.
#include "platform/sim/sim_status_bar.h"

#include <algorithm>

namespace vesk::sim {

// Makes status items that the caller owns while the bar keeps plain pointers to the living ones.
// The bar lists each item as it is made and the item's destructor takes it off again, so the bar
// must outlive its items.
SimStatusItem::SimStatusItem(SimStatusBar& bar, bool hasButton)
    : bar_(bar)
    , hasButton_(hasButton) {
    if (hasButton_) {
        buttonFrame_ = SimStatusBar::defaultButtonFrame;
        screenVisibleFrame_ = SimStatusBar::defaultVisibleFrame;
    }
}

SimStatusItem::~SimStatusItem() {
    std::erase(bar_.items_, this);
}

void SimStatusItem::setImage(const TemplateImage& image) {
    image_ = image;
    ++imageChanges_;
}

void SimStatusItem::setSymbol(Image symbol) {
    image_ = symbol;
    ++imageChanges_;
}

void SimStatusItem::click() {
    // A click before a handler is set does nothing.
    if (hasButton_ && onClick) {
        onClick();
    }
}

void SimStatusItem::place(std::optional<Rect> buttonFrame, std::optional<Rect> screenVisibleFrame) {
    buttonFrame_ = buttonFrame;
    screenVisibleFrame_ = screenVisibleFrame;
}

std::unique_ptr<StatusItem> SimStatusBar::squareItem() {
    journal_.add("status item");
    auto item = std::make_unique<SimStatusItem>(*this, givesButtons_);
    items_.push_back(item.get());
    // Does not fall when an item is destroyed, unlike the size of items_.
    ++made_;
    return item;
}

} // namespace vesk::sim
