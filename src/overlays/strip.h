// Strip: the card strip at the right edge of the screen, one row per card of the deck.
#pragma once

#include "model/geometry.h"
#include "model/layout.h"
#include "overlays/press_drag.h"
#include "platform/panel.h"
#include "platform/screens.h"
#include "platform/ui.h"
#include "scene/color.h"
#include "scene/image.h"
#include "scene/scene.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

/// Whether the strip ends with a row to drop a window on as a new card (grab mode).
enum class NewCardRow { hidden, shown };

/// Shows the deck of the current space while the user switches cards or holds fn: a translucent
/// column of rows (an application icon, or a miniature of the card's layout with an icon per
/// slot), the current card framed by a highlight, optionally a new-card row and a drop mark.
/// While its panel takes the mouse (grab mode), a click on a row picks that card and dragging a
/// row starts a drag the owner follows. Main thread only.
class Strip {
public:
    /// One row.
    struct Card {
        Layout layout = Layout::full;
        /// The card's split fractions, each 0 to 1.
        Point split = neutralSplit;
        /// One per window of the card, in slot order: its application's icon, or none.
        std::vector<std::optional<Image>> icons;
        friend bool operator==(const Card&, const Card&) = default;
    };

    /// Which row lies under a point: a card row, or the extra new-card row.
    struct Target {
        enum class Row : std::uint8_t { card, newCard };
        Row row = Row::card;
        /// The card's index (from 0) for a card row; 0 for the new-card row.
        int index = 0;

        static constexpr Target card(int index) { return {Row::card, index}; }
        static constexpr Target newCard() { return {Row::newCard, 0}; }
        friend bool operator==(const Target&, const Target&) = default;
    };

    /// A row was clicked: pressed and released without dragging. Takes the row index.
    std::function<void(int row)> onClick;
    /// A drag of a row began (the pointer moved more than 4 points from the press).
    std::function<void(int row)> onDragStart;
    /// The pointer moved during a row drag.
    std::function<void()> onDragMove;
    /// A row drag ended with the button released.
    std::function<void()> onDrop;

    /// Makes the strip's panel (level 4, ignoring mouse events until the owner lets it take
    /// them), ordered out.
    explicit Strip(UI& ui);
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    /// Shows or refreshes the strip for `cards` on `screen`, `current` highlighted, with the
    /// new-card row after the cards when `newCardRow`; fades in over 0.1 s when hidden or fading.
    void show(std::vector<Card> cards, int current, NewCardRow newCardRow, const Screen& screen);
    /// Moves the highlight to another card over 0.08 s. Does nothing while hidden or fading, for
    /// the current index, or for an index outside the rows.
    void select(int index);
    /// Fades out over 0.15 s, then orders the panel out unless shown again meanwhile. Does
    /// nothing while hidden or already fading.
    void hide();
    /// The row under a screen point (bottom-left origin); none outside the visible panel and
    /// below the last row.
    std::optional<Target> target(Point screenPoint) const;
    /// Shows the drop mark on the target's row; none hides it.
    void markTarget(std::optional<Target> target);

    /// The overlay window: the owner switches its mouse events and reads its visibility.
    Panel& panel() { return *panel_; }
    const Panel& panel() const { return *panel_; }

    // State, read-only.
    const std::vector<Card>& cards() const { return cards_; }
    int current() const { return current_; }
    bool newCardRow() const { return newCardRow_; }
    /// Vertical scale, at most 1, that makes every row fit on the screen.
    double scale() const { return scale_; }
    /// Per card row, the frame of its icon or miniature in canvas coordinates.
    const std::vector<Rect>& iconFrames() const { return iconFrames_; }
    /// White on a dark appearance, black on a light one.
    Color ink() const { return ink_; }
    bool hiding() const { return hiding_; }
    bool dragging() const { return press_.dragging(); }
    std::optional<int> pressedRow() const { return press_.item(); }
    /// The drop mark's frame while it is shown.
    std::optional<Rect> dropMark() const { return dropMark_; }

private:
    void applyColors();
    void render();
    /// Hands the scene of the current state to the panel, moving the highlight over `duration`.
    void publish(double duration = 0);
    Rect highlightFrame(int index) const;
    /// The row index of a canvas point (truncated toward zero); none when it cannot be formed.
    std::optional<int> rowIndex(Point canvasPoint) const;
    void mouse(MouseEventType type, Point point);

    std::unique_ptr<Panel> panel_;
    UI& ui_;
    /// The card row under the last mouse-down and the drag it became.
    PressDrag press_;
    std::vector<Card> cards_;
    bool newCardRow_ = false;
    Size screenSize_{16, 10};
    std::vector<Rect> iconFrames_;
    Color ink_ = Color::white();
    bool dark_ = true;
    int current_ = 0;
    bool hiding_ = false;
    double scale_ = 1;
    /// Everything between the highlight and the drop mark, as rendered.
    std::vector<Shape> rows_;
    std::optional<Rect> dropMark_;
};

/// "card(2)" or "newCard".
std::ostream& operator<<(std::ostream& out, const Strip::Target& target);

} // namespace vesk
