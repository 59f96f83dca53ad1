// Simulated panel: alpha and scene animations on virtual time, ordering, mouse delivery.
#include "platform/sim/sim_panel.h"

#include "platform/sim/sim_ui.h"

#include <utility>

namespace vesk::sim {

// Keeps ordering and mouse switches in the panel itself and passes alpha and scene changes to a
// timeline driven by the given dispatch. Front stamps and pointer moves go through the shared
// SimUI, which must outlive the panel.
SimPanel::SimPanel(SimUI& ui, Dispatch& dispatch, std::uint64_t serial)
    : ui_(ui)
    , timeline_(dispatch)
    , serial_(serial) {}

SimPanel::~SimPanel() {
    ui_.remove(this);
}

void SimPanel::setAlpha(double alpha) {
    timeline_.setAlpha(alpha);
}

void SimPanel::animateAlpha(double alpha, double duration, std::function<void()> completion) {
    timeline_.animateAlpha(alpha, duration, std::move(completion));
}

void SimPanel::orderFrontRegardless() {
    visible_ = true;
    frontStamp_ = ui_.nextFrontStamp();
}

void SimPanel::setScene(Scene scene) {
    timeline_.setScene(std::move(scene));
    ++sceneChanges_;
}

void SimPanel::animateScene(Scene scene, double duration) {
    timeline_.animateScene(std::move(scene), duration);
    ++sceneChanges_;
}

bool SimPanel::sendMouse(MouseEventType type, Point canvasPoint) {
    // The canvas y grows downwards and the screen y upwards: with the frame's top at 150, canvas y
    // 10 lands at 140. The pointer moves even if the event is then dropped.
    ui_.movePointer({frame_.x + canvasPoint.x, frame_.maxY() - canvasPoint.y});
    if (!visible_ || ignoresMouseEvents_ || !onMouse ||
        (type == MouseEventType::mouseMoved && !acceptsMouseMoved_)) {
        return false;
    }
    onMouse(type, canvasPoint);
    return true;
}

} // namespace vesk::sim
