// Printing of scenes.
#include "scene/scene.h"

#include <ostream>

namespace vesk {

// Prints the shape count, then one indented line per shape; an empty scene gives "scene of 0
// shapes".
std::ostream& operator<<(std::ostream& out, const Scene& scene) {
    out << "scene of " << scene.shapes.size() << (scene.shapes.size() == 1 ? " shape" : " shapes");
    for (const Shape& shape : scene.shapes) {
        out << "\n  " << shape;
    }
    return out;
}

} // namespace vesk
