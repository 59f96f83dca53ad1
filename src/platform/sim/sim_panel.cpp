// Simulated panel: alpha and scene animations on virtual time, ordering, mouse delivery.
#include "platform/sim/sim_panel.h"

#include "overlays/scene/interpolate.h"
#include "platform/sim/sim_ui.h"

#include <utility>

namespace vesk::sim {

SimPanel::SimPanel(SimUI& ui, Dispatch& dispatch, std::uint64_t serial)
    : ui_(ui)
    , dispatch_(dispatch)
    , serial_(serial) {}

SimPanel::~SimPanel() {
    for (const WorkItem& item : completions_) {
        item.cancel();
    }
    ui_.remove(this);
}

void SimPanel::setAlpha(double alpha) {
    alphaFrom_ = alpha;
    alphaTo_ = alpha;
    alphaDuration_ = 0;
}

void SimPanel::animateAlpha(double alpha, double duration, std::function<void()> completion) {
    alphaFrom_ = this->alpha();
    alphaTo_ = alpha;
    alphaStart_ = dispatch_.now();
    alphaDuration_ = duration > 0 ? duration : 0;
    std::erase_if(completions_, [](const WorkItem& item) { return !item.isPending(); });
    completions_.push_back(dispatch_.after(alphaDuration_, [completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    }));
}

double SimPanel::alpha() const {
    // The end is compared as a time stamp, the way the dispatch computes due times, so the
    // animation is over exactly when its completion falls due.
    const double now = dispatch_.now();
    const double end = alphaStart_ + alphaDuration_;
    if (alphaDuration_ <= 0 || now >= end) {
        return alphaTo_;
    }
    return alphaFrom_ + (alphaTo_ - alphaFrom_) * ((now - alphaStart_) / alphaDuration_);
}

void SimPanel::orderFrontRegardless() {
    visible_ = true;
    frontStamp_ = ui_.nextFrontStamp();
}

void SimPanel::setScene(Scene scene) {
    scene_ = std::move(scene);
    sceneDuration_ = 0;
    ++sceneChanges_;
}

void SimPanel::animateScene(Scene scene, double duration) {
    sceneFrom_ = presentedScene();
    sceneStart_ = dispatch_.now();
    scene_ = std::move(scene);
    sceneDuration_ = duration > 0 ? duration : 0;
    ++sceneChanges_;
}

Scene SimPanel::presentedScene() const {
    const double now = dispatch_.now();
    if (sceneDuration_ <= 0 || now >= sceneStart_ + sceneDuration_) {
        return scene_;
    }
    return interpolate(sceneFrom_, scene_, (now - sceneStart_) / sceneDuration_);
}

bool SimPanel::sendMouse(MouseEventType type, Point canvasPoint) {
    ui_.movePointer({frame_.x + canvasPoint.x, frame_.maxY() - canvasPoint.y});
    if (!visible_ || ignoresMouseEvents_ || !onMouse ||
        (type == MouseEventType::mouseMoved && !acceptsMouseMoved_)) {
        return false;
    }
    onMouse(type, canvasPoint);
    return true;
}

} // namespace vesk::sim
