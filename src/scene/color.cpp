// Printing of colours.
#include "scene/color.h"

#include <ostream>

namespace vesk {

std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

} // namespace vesk
