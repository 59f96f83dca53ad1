// Printing of window keys and saved cards, for readable test failures.
#include "persistence/saved_card.h"

#include <ostream>

namespace vesk {

std::ostream& operator<<(std::ostream& out, const WindowKey& key) {
    return out << key.app << " \"" << key.title << "\"";
}

std::ostream& operator<<(std::ostream& out, const SavedCard& card) {
    out << "[";
    for (std::size_t i = 0; i < card.windows.size(); ++i) {
        out << (i == 0 ? "" : ", ") << card.windows[i];
    }
    out << "] " << card.layout;
    if (card.split) {
        out << " " << *card.split;
    }
    printOwnSpacing(out, card.gap, card.margin, card.marginY, card.place);
    return out;
}

} // namespace vesk
