// Outputs and pointer, flipped to the bottom-left convention.
#include "platform/kwin/kwin_screens.h"

namespace vesk::kwin {

namespace {

// y is flipped about the first output's bottom edge; without outputs the height is 0.
double flipHeight(const std::vector<ScriptScreen>& screens) {
    return screens.empty() ? 0 : screens.front().frame.maxY();
}

} // namespace

Rect flipped(const Rect& rect, double flip) {
    // The bottom edge becomes the new y: with flip 1080, y 50 and height 300 give 1080 - 350 =
    // 730.
    return Rect(rect.x, flip - rect.maxY(), rect.width, rect.height);
}

std::vector<Screen> KWinScreens::screens() {
    const std::vector<ScriptScreen> outputs = windows_.screens();
    const double flip = flipHeight(outputs);
    std::vector<Screen> result;
    for (std::uint32_t i = 0; i < outputs.size(); ++i) {
        const ScriptScreen& output = outputs[i];
        result.push_back({flipped(output.frame, flip), flipped(output.workArea, flip), i,
                          output.name.empty() ? "screen-" + std::to_string(i) : output.name});
    }
    return result;
}

Point KWinScreens::pointerLocation() {
    if (std::optional<Point> pointer = windows_.pointer()) {
        lastPointer_ = {pointer->x, flipHeight(windows_.screens()) - pointer->y};
    }
    return lastPointer_;
}

} // namespace vesk::kwin
