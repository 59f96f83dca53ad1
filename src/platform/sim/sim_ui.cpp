// Simulated UI services: the panel registry, symbols and the fixed text metric.
#include "platform/sim/sim_ui.h"

#include <algorithm>

namespace vesk::sim {

// Makes panels, hands out image ids for symbols and computes text sizes by formula. The caller
// owns each panel while panels_ keeps a plain pointer, which remove must take out before the panel
// is gone. The front-to-back order is not stored but sorted on request from level and front stamp.
SimUI::SimUI(SimDesktop& desktop, Dispatch& dispatch)
    : desktop_(desktop)
    , dispatch_(dispatch) {}

std::unique_ptr<Panel> SimUI::makePanel() {
    auto panel = std::make_unique<SimPanel>(*this, dispatch_, ++serials_);
    panels_.push_back(panel.get());
    return panel;
}

std::optional<Image> SimUI::symbol(std::string_view name,
                                   std::string_view accessibilityDescription) {
    for (const auto& [id, symbol] : symbols_) {
        if (symbol.name == name && symbol.description == accessibilityDescription) {
            return Image{id};
        }
    }
    // Ids stay unique because symbols are never erased: the first gets 1000000, the second
    // 1000001.
    const std::uint64_t id = firstSymbolId + symbols_.size();
    symbols_[id] = {std::string(name), std::string(accessibilityDescription)};
    return Image{id};
}

Size SimUI::textSize(std::string_view text, double fontSize, FontWeight) {
    // Continuation bytes of UTF-8 (10xxxxxx) do not start a character.
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
        // The two bytes of "é" (C3 A9) count once, as A9 masked with C0 gives 80.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    // Three characters at size 10 measure 4 + 18 = 22 wide and 14 high.
    return {4 + 0.6 * fontSize * static_cast<double>(characters), fontSize + 4};
}

std::vector<SimPanel*> SimUI::panels() const {
    return panels_;
}

std::vector<SimPanel*> SimUI::onScreen() const {
    std::vector<SimPanel*> shown;
    std::copy_if(panels_.begin(), panels_.end(), std::back_inserter(shown),
                 [](const SimPanel* p) { return p->isVisible(); });
    std::stable_sort(shown.begin(), shown.end(), [](const SimPanel* a, const SimPanel* b) {
        if (a->level() != b->level()) {
            return a->level() > b->level();
        }
        return a->frontStamp() > b->frontStamp();
    });
    return shown;
}

SimPanel& SimUI::sim(Panel& panel) {
    // The reference cast throws std::bad_cast for a panel of another type.
    return dynamic_cast<SimPanel&>(panel);
}

std::optional<std::string> SimUI::symbolName(Image image) const {
    const auto it = symbols_.find(image.id);
    return it == symbols_.end() ? std::nullopt : std::optional(it->second.name);
}

std::optional<std::string> SimUI::symbolDescription(Image image) const {
    const auto it = symbols_.find(image.id);
    return it == symbols_.end() ? std::nullopt : std::optional(it->second.description);
}

void SimUI::remove(SimPanel* panel) {
    std::erase(panels_, panel);
}

} // namespace vesk::sim
