// PanelTimeline: a panel's alpha and scene animations on the Dispatch clock, shared by backends.
#pragma once

#include "platform/dispatch.h"
#include "platform/work_item.h"
#include "scene/scene.h"

#include <functional>
#include <vector>

namespace vesk {

/// What a panel shows at any moment while its alpha and scene animate linearly. Completions are
/// Dispatch work items due when the animation ends: each runs exactly once, never after the
/// timeline is destroyed. Main thread only.
class PanelTimeline {
public:
    explicit PanelTimeline(Dispatch& dispatch)
        : dispatch_(dispatch) {}
    ~PanelTimeline();
    PanelTimeline(const PanelTimeline&) = delete;
    PanelTimeline& operator=(const PanelTimeline&) = delete;

    void setAlpha(double alpha);
    void animateAlpha(double alpha, double duration, std::function<void()> completion);
    /// The alpha on screen now (mid-animation values included).
    double alpha() const;
    /// The alpha the panel ends at once its animation is over.
    double targetAlpha() const { return alphaTo_; }

    void setScene(Scene scene);
    void animateScene(Scene scene, double duration);
    /// The last scene handed over (where an animation ends).
    const Scene& scene() const { return scene_; }
    /// The scene on screen now, mid-animation shapes where they are.
    Scene presentedScene() const;
    /// The duration of the last scene change (0 for one without animation).
    double lastSceneAnimation() const { return sceneDuration_; }

    /// True while the alpha or the scene is still moving.
    bool animating() const;

private:
    // Ends are compared as time stamps, the way the dispatch computes due times, so an
    // animation is over exactly when its completion falls due.
    bool running(double start, double duration) const {
        return duration > 0 && dispatch_.now() < start + duration;
    }

    Dispatch& dispatch_;
    double alphaFrom_ = 1;
    double alphaTo_ = 1;
    double alphaStart_ = 0;
    double alphaDuration_ = 0;
    std::vector<WorkItem> completions_;
    Scene scene_;
    Scene sceneFrom_;
    double sceneStart_ = 0;
    double sceneDuration_ = 0;
};

} // namespace vesk
