// SimSettingsWindow: the settings panel's window on the simulated desktop.
#pragma once

#include "platform/settings_window.h"

#include <cstdint>
#include <optional>

namespace vesk::sim {

/// Records the content, frame and ordering; the view's fitting size is scripted by the test.
class SimSettingsWindow : public SettingsWindow {
public:
    /// The settings view's width and a height that fits a usual screen.
    static constexpr Size defaultFittingSize{400, 640};

    void setContent(SettingsModel& model, std::optional<double> maxHeight) override;
    /// The scripted size; with a maximum height below it, that height.
    Size fittingSize() const override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    void makeKeyAndOrderFront() override;
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }

    // Test side.

    /// The size a view without a maximum height wants.
    void setContentSize(Size size) { contentSize_ = size; }
    SettingsModel* model() const { return model_; }
    /// The maximum height of the current content (none: it does not scroll).
    std::optional<double> maxHeight() const { return maxHeight_; }
    /// How many views were made.
    std::size_t contentCount() const { return contents_; }
    bool isKey() const { return visible_ && key_; }
    std::size_t orderFrontCount() const { return fronts_; }

private:
    Size contentSize_ = defaultFittingSize;
    SettingsModel* model_ = nullptr;
    std::optional<double> maxHeight_;
    std::size_t contents_ = 0;
    Rect frame_{};
    bool visible_ = false;
    bool key_ = false;
    std::size_t fronts_ = 0;
};

} // namespace vesk::sim
