// The one-by-one forms of the accessibility interface's calls on many elements.
#include "platform/accessibility.h"

namespace vesk {

// Carries out a batch as one virtual single-element call per entry, so a backend overriding only
// those forms still gets working batches, with each outcome at its input's index.
std::vector<AxResult> Accessibility::copyAttributes(const std::vector<Element>& elements,
                                                    std::string_view attribute) {
    std::vector<AxResult> results;
    results.reserve(elements.size());
    for (const Element& element : elements) {
        results.push_back(copyAttribute(element, attribute));
    }
    return results;
}

std::vector<AxStatus>
Accessibility::setAttributes(const std::vector<std::pair<Element, Value>>& writes,
                             std::string_view attribute) {
    std::vector<AxStatus> statuses;
    statuses.reserve(writes.size());
    for (const auto& [element, value] : writes) {
        // A failed write does not end the loop: its status fills its slot, later elements are
        // still written and earlier ones stay changed.
        statuses.push_back(setAttribute(element, attribute, value));
    }
    return statuses;
}

} // namespace vesk
