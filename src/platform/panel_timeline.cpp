// Linear alpha and scene animations of a panel, with their completions.
#include "platform/panel_timeline.h"

#include "scene/interpolate.h"

#include <utility>

namespace vesk {

PanelTimeline::~PanelTimeline() {
    // The list may still hold items that have already run, beside the pending ones this stops.
    for (const WorkItem& item : completions_) {
        item.cancel();
    }
}

// A zero duration makes alpha() return the target at once. completions_ is left alone, so an
// interrupted animation's completion still comes at its time.
void PanelTimeline::setAlpha(double alpha) {
    alphaFrom_ = alpha;
    alphaTo_ = alpha;
    alphaDuration_ = 0;
}

void PanelTimeline::animateAlpha(double alpha, double duration, std::function<void()> completion) {
    // Read before the fields below change: a fade from 0 to 1 over 2 seconds, interrupted after
    // 0.5, continues from 0.25.
    alphaFrom_ = this->alpha();
    alphaTo_ = alpha;
    alphaStart_ = dispatch_.now();
    alphaDuration_ = duration > 0 ? duration : 0;
    // Drops finished items so that the list does not grow with every animation.
    std::erase_if(completions_, [](const WorkItem& item) { return !item.isPending(); });
    completions_.push_back(dispatch_.after(alphaDuration_, [completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    }));
}

double PanelTimeline::alpha() const {
    if (!running(alphaStart_, alphaDuration_)) {
        return alphaTo_;
    }
    // running() is true only for a positive duration, so this never divides by zero.
    return alphaFrom_ +
           (alphaTo_ - alphaFrom_) * ((dispatch_.now() - alphaStart_) / alphaDuration_);
}

void PanelTimeline::setScene(Scene scene) {
    scene_ = std::move(scene);
    sceneDuration_ = 0;
}

void PanelTimeline::animateScene(Scene scene, double duration) {
    // Has to precede the new start, scene and duration, which presentedScene() reads.
    sceneFrom_ = presentedScene();
    sceneStart_ = dispatch_.now();
    scene_ = std::move(scene);
    sceneDuration_ = duration > 0 ? duration : 0;
}

Scene PanelTimeline::presentedScene() const {
    if (!running(sceneStart_, sceneDuration_)) {
        return scene_;
    }
    return interpolate(sceneFrom_, scene_, (dispatch_.now() - sceneStart_) / sceneDuration_);
}

bool PanelTimeline::animating() const {
    return running(alphaStart_, alphaDuration_) || running(sceneStart_, sceneDuration_);
}

} // namespace vesk
