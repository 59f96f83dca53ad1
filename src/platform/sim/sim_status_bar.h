// SimStatusBar, SimStatusItem: the status bar of the simulated desktop and its items.
#pragma once

#include "platform/sim/sim_journal.h"
#include "platform/status_bar.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vesk::sim {

class SimStatusBar;

/// A recorded status item: what its button shows, where it stands; the test clicks it.
class SimStatusItem : public StatusItem {
public:
    SimStatusItem(SimStatusBar& bar, bool hasButton);
    ~SimStatusItem() override;

    bool hasButton() const override { return hasButton_; }
    void setImage(const TemplateImage& image) override;
    void setSymbol(Image symbol) override;
    std::optional<Rect> buttonFrame() const override { return buttonFrame_; }
    std::optional<Rect> buttonScreenVisibleFrame() const override { return screenVisibleFrame_; }

    // Test side.

    /// The user clicks the button (nothing without one).
    void click();
    /// The button's image: a drawn template image or a symbol; none before the first.
    const std::optional<std::variant<TemplateImage, Image>>& image() const { return image_; }
    /// How many times an image was set.
    std::size_t imageChanges() const { return imageChanges_; }
    /// Where the button stands (none: in no window) and its screen's visible frame.
    void place(std::optional<Rect> buttonFrame, std::optional<Rect> screenVisibleFrame);

private:
    SimStatusBar& bar_;
    bool hasButton_;
    std::optional<std::variant<TemplateImage, Image>> image_;
    std::size_t imageChanges_ = 0;
    std::optional<Rect> buttonFrame_;
    std::optional<Rect> screenVisibleFrame_;
};

/// Items stand at the top right of a 1440 × 900 screen until the test places them.
class SimStatusBar : public StatusBar {
public:
    /// A 24 × 22 button below the top edge, right of the middle of the screen.
    static constexpr Rect defaultButtonFrame{1000, 878, 24, 22};
    static constexpr Rect defaultVisibleFrame{0, 0, 1440, 875};

    explicit SimStatusBar(SimJournal& journal)
        : journal_(journal) {}

    std::unique_ptr<StatusItem> squareItem() override;

    // Test side.

    /// Items made from now on have no button.
    void setGivesButtons(bool gives) { givesButtons_ = gives; }
    /// The living items, in creation order.
    const std::vector<SimStatusItem*>& items() const { return items_; }
    /// The last item made that still lives; null when none does.
    SimStatusItem* item() const { return items_.empty() ? nullptr : items_.back(); }
    std::size_t madeCount() const { return made_; }

private:
    friend class SimStatusItem;
    SimJournal& journal_;
    bool givesButtons_ = true;
    std::vector<SimStatusItem*> items_;
    std::size_t made_ = 0;
};

} // namespace vesk::sim
