// The simulated settings window.
#include "platform/sim/sim_settings_window.h"

#include <algorithm>

namespace vesk::sim {

// Records what the settings window is given; the model is kept as a plain pointer, so it must
// outlive its use here.
void SimSettingsWindow::setContent(SettingsModel& model, std::optional<double> maxHeight) {
    model_ = &model;
    maxHeight_ = maxHeight;
    ++contents_;
}

Size SimSettingsWindow::fittingSize() const {
    if (maxHeight_) {
        // A content height of 640 with a maximum of 500 gives 500; with 800 it stays 640.
        return {contentSize_.width, std::min(contentSize_.height, *maxHeight_)};
    }
    return contentSize_;
}

void SimSettingsWindow::makeKeyAndOrderFront() {
    visible_ = true;
    key_ = true;
    ++fronts_;
}

} // namespace vesk::sim
