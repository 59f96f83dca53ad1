// Panels without a window, and the UI service that makes them.
#include "platform/linux/headless_ui.h"

#include <algorithm>

namespace vesk {

HeadlessPanel::HeadlessPanel(Dispatch& dispatch)
    : dispatch_(dispatch) {}

HeadlessPanel::~HeadlessPanel() {
    for (const WorkItem& item : completions_) {
        item.cancel();
    }
}

void HeadlessPanel::animateAlpha(double alpha, double duration, std::function<void()> completion) {
    // Nothing is on screen, so the end value holds at once; the completion still waits for the
    // animation's time, as callers rely on.
    alpha_ = alpha;
    std::erase_if(completions_, [](const WorkItem& item) { return !item.isPending(); });
    completions_.push_back(
        dispatch_.after(duration > 0 ? duration : 0, [completion = std::move(completion)] {
            if (completion) {
                completion();
            }
        }));
}

HeadlessUi::HeadlessUi(Dispatch& dispatch)
    : dispatch_(dispatch) {}

std::unique_ptr<Panel> HeadlessUi::makePanel() {
    return std::make_unique<HeadlessPanel>(dispatch_);
}

std::optional<Image> HeadlessUi::symbol(std::string_view, std::string_view) {
    return std::nullopt;
}

Size HeadlessUi::textSize(std::string_view text, double fontSize, FontWeight) {
    // Continuation bytes of UTF-8 start no character.
    auto characters = std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return {4 + 0.6 * fontSize * static_cast<double>(characters), fontSize + 4};
}

} // namespace vesk
