// The coordinate flip shared by enumeration, spaces and placement.
#include "windowsystem/screen_geometry.h"

namespace vesk {

double primaryTop(const std::vector<Screen>& screens) {
    return screens.empty() ? 0 : screens.front().frame.maxY();
}

Rect flipRect(const Rect& rect, double top) {
    return {rect.minX(), top - rect.maxY(), rect.width, rect.height};
}

} // namespace vesk
