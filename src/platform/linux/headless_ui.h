// HeadlessUi: the UI service until the Qt panels exist: panels keep their state and draw nothing.
#pragma once

#include "platform/dispatch.h"
#include "platform/ui.h"

#include <memory>
#include <vector>

namespace vesk {

/// A panel that holds everything the overlays set (frame, level, alpha, order, mouse switches,
/// scene) and runs alpha completions on time through the Dispatch, but shows nothing on screen
/// and so never reports mouse events.
class HeadlessPanel final : public Panel {
public:
    explicit HeadlessPanel(Dispatch& dispatch);
    /// Pending alpha completions never run.
    ~HeadlessPanel() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    void setLevel(int level) override { level_ = level; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    void animateAlpha(double alpha, double duration, std::function<void()> completion) override;
    void orderFrontRegardless() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouseEvents_ = ignores; }
    void setAcceptsMouseMovedEvents(bool accepts) override { acceptsMouseMoved_ = accepts; }
    void setScene(Scene scene) override { scene_ = std::move(scene); }
    void animateScene(Scene scene, double) override { scene_ = std::move(scene); }

    int level() const { return level_; }
    double alpha() const { return alpha_; }
    const Scene& scene() const { return scene_; }

private:
    Dispatch& dispatch_;
    Rect frame_;
    int level_ = 0;
    double alpha_ = 1;
    bool visible_ = false;
    bool ignoresMouseEvents_ = false;
    bool acceptsMouseMoved_ = false;
    Scene scene_;
    std::vector<WorkItem> completions_;
};

/// Panels as above; the light appearance; no symbols; text sized by an average glyph width of
/// 0.6 × the font size (plus the label's padding) until text is measured with real fonts.
class HeadlessUi final : public UI {
public:
    explicit HeadlessUi(Dispatch& dispatch);

    std::unique_ptr<Panel> makePanel() override;
    Appearance appearance() override { return Appearance::light; }
    std::optional<Image> symbol(std::string_view name,
                                std::string_view accessibilityDescription) override;
    Size textSize(std::string_view text, double fontSize, FontWeight weight) override;

private:
    Dispatch& dispatch_;
};

} // namespace vesk
