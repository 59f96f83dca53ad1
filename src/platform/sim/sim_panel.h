// SimPanel: an overlay panel of the simulated desktop that records its state and scene.
#pragma once

#include "platform/dispatch.h"
#include "platform/panel.h"
#include "platform/panel_timeline.h"
#include "scene/scene.h"

#include <cstdint>

namespace vesk::sim {

class SimUI;

/// A panel as the platform keeps it: frame, level, alpha, order, mouse switches and scene.
/// Alpha and scene animations run on the dispatch's virtual time, so a test reads what is on
/// screen at any moment with `alpha()` and `presentedScene()`. Made by `SimUI::makePanel`.
class SimPanel : public Panel {
public:
    SimPanel(SimUI& ui, Dispatch& dispatch, std::uint64_t serial);
    /// Unregisters from the SimUI; pending animation completions are dropped.
    ~SimPanel() override;
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    void setLevel(int level) override { level_ = level; }
    void setAlpha(double alpha) override;
    void animateAlpha(double alpha, double duration, std::function<void()> completion) override;
    void orderFrontRegardless() override;
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouseEvents_ = ignores; }
    void setAcceptsMouseMovedEvents(bool accepts) override { acceptsMouseMoved_ = accepts; }
    void setScene(Scene scene) override;
    void animateScene(Scene scene, double duration) override;

    // Test side.

    int level() const { return level_; }
    /// The alpha on screen now (mid-animation values included).
    double alpha() const { return timeline_.alpha(); }
    /// The alpha the panel ends at once its animation is over.
    double targetAlpha() const { return timeline_.targetAlpha(); }
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    /// The last scene handed over (where an animation ends).
    const Scene& scene() const { return timeline_.scene(); }
    /// The scene on screen now, mid-animation shapes where they are.
    Scene presentedScene() const { return timeline_.presentedScene(); }
    /// The duration of the last scene change (0 for one without animation).
    double lastSceneAnimation() const { return timeline_.lastSceneAnimation(); }
    /// How many scenes were handed over.
    int sceneChanges() const { return sceneChanges_; }
    /// Grows with every `orderFrontRegardless`; orders panels of one level front to back.
    std::uint64_t frontStamp() const { return frontStamp_; }
    /// Creation order among the SimUI's panels.
    std::uint64_t serial() const { return serial_; }

    /// The user does something with the mouse at a canvas point: the pointer moves there (its
    /// screen location), and the event reaches `onMouse` as the platform would deliver it —
    /// not while ordered out or ignoring mouse events, mouse moves only when accepted. Returns
    /// whether it was delivered.
    bool sendMouse(MouseEventType type, Point canvasPoint);

private:
    SimUI& ui_;
    PanelTimeline timeline_;
    const std::uint64_t serial_;
    Rect frame_;
    int level_ = 0;
    bool visible_ = false;
    bool ignoresMouseEvents_ = false;
    bool acceptsMouseMoved_ = false;
    int sceneChanges_ = 0;
    std::uint64_t frontStamp_ = 0;
};

} // namespace vesk::sim
