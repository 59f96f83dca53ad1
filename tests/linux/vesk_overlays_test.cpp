// The built `vesk` switching and rearranging cards as a user does it — Super+wheel, split, up,
// down — and the overlays that show for it (the strip, the grab layer of a held Super), read
// from the frames on the server and from screenshots (written to e2e-png/ in the build folder).
#include "linux/screen_pixels.h"
#include "linux/vesk_session.h"

#include <QImage>
#include <QRect>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk {
namespace {

using test::accentShare;
using test::changedShare;
using test::pixelsOf;
using test::VeskSession;
using namespace std::chrono_literals;

/// The bounding box of the pixels of the xterms' grey: where a window's content shows.
QRect greyBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == 0x7f7f7f) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

class VeskOverlays : public VeskSession {
protected:
    /// Whether the content of one window fills slot on screen: the grey box lies inside the
    /// slot, short of its edges by no more than the window manager's decorations (borders, and
    /// the title bar at the top).
    ::testing::AssertionResult contentFills(const QImage& screen, const Rect& slot) {
        const QRect box = greyBox(screen);
        const QRect want = pixelsOf(slot);
        if (want.contains(box) && box.left() - want.left() <= 6 &&
            want.right() - box.right() <= 6 && want.bottom() - box.bottom() <= 6 &&
            box.top() - want.top() <= 32) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "content at " << box.x() << "," << box.y() << " " << box.width() << "x"
               << box.height() << " for the slot " << want.x() << "," << want.y() << " "
               << want.width() << "x" << want.height();
    }

    /// In canvas coordinates of the strip: the icon square of row i and the band of the
    /// highlight left of it (the highlight is the icon's frame grown by 6.5).
    static QRect stripIcon(const Rect& strip, int row) {
        return pixelsOf(Rect(strip.x + 46.5 + 8, strip.y + 75.0 * row + 19 + 8, 41, 41));
    }
    static QRect highlightBand(const Rect& strip, int row) {
        return pixelsOf(Rect(strip.x + 41.5, strip.y + 75.0 * row + 19 + 4, 3, 49));
    }
    /// Whether a screenshot shows the strip over `before` with its rows and the highlight on
    /// row `current` only.
    bool stripShows(const QImage& before, const QImage& now, const Rect& strip, int rows,
                    int current) {
        for (int row = 0; row < rows; ++row) {
            const double band = changedShare(before, now, highlightBand(strip, row));
            if (changedShare(before, now, stripIcon(strip, row)) < 0.2 ||
                (row == current) != (band > 0.9) || (row != current && band > 0)) {
                return false;
            }
        }
        // Nothing of it beyond its last row.
        const QRect below = pixelsOf(Rect(strip.x, strip.maxY() + 2, strip.width, 40));
        return changedShare(before, now, below) == 0;
    }

    /// Sends a command that flashes the strip of `rows` rows and reads the row it highlights:
    /// the strip's pixels while it shows, each against the same pixels once it has gone (the
    /// windows under it unchanged). Absent unless the row is the same in every picture that
    /// shows one row alone highlighted.
    std::optional<int> flashedRow(const std::string& name, int rows) {
        const Rect strip = stripFrame(rows);
        const QRect area = pixelsOf(strip);
        command(name);
        std::vector<QImage> shots;
        test::waitUntil([&] {
            if (panelAt(strip)) {
                QImage shot = test::screenshot(*probe).copy(area);
                if (panelAt(strip)) {
                    shots.push_back(std::move(shot));
                }
            }
            return !shots.empty() && !panelAt(strip);
        });
        const QImage base = test::screenshot(*probe).copy(area);
        std::set<int> highlighted;
        for (const QImage& shot : shots) {
            std::optional<int> only;
            bool one = true;
            for (int row = 0; row < rows; ++row) {
                const double band =
                    changedShare(base, shot, highlightBand(strip, row).translated(-area.topLeft()));
                if (band > 0.9) {
                    one = one && !only;
                    only = row;
                } else if (band > 0) {
                    one = false;
                }
            }
            if (one && only) {
                highlighted.insert(*only);
            }
        }
        if (highlighted.size() != 1) {
            return std::nullopt;
        }
        return *highlighted.begin();
    }

    /// The one window of `all` not parked, while only one is not.
    std::optional<std::uint32_t> alone(const std::vector<std::uint32_t>& all) {
        std::optional<std::uint32_t> shown;
        for (std::uint32_t w : all) {
            if (!parked(w)) {
                if (shown) {
                    return std::nullopt;
                }
                shown = w;
            }
        }
        return shown;
    }
    /// The window of `all` that holds the input focus, itself or through a child, when it is
    /// parked.
    std::optional<std::uint32_t> focusOnParked(const std::vector<std::uint32_t>& all) {
        std::optional<xcb_window_t> w = probe->inputFocus();
        while (w && *w != probe->root()) {
            if (std::find(all.begin(), all.end(), *w) != all.end()) {
                return parked(*w) ? w : std::nullopt;
            }
            auto* tree =
                xcb_query_tree_reply(probe->raw(), xcb_query_tree(probe->raw(), *w), nullptr);
            w = tree != nullptr ? std::optional<xcb_window_t>(tree->parent) : std::nullopt;
            std::free(tree);
        }
        return std::nullopt;
    }
};

TEST_F(VeskOverlays, SuperWheelStepsThroughTheCardsAndTheFramesFollow) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three"});
    ASSERT_FALSE(HasFailure());
    const std::uint32_t one = all[0];
    const std::uint32_t two = all[1];
    const std::uint32_t three = all[2];

    // Wheel up goes on to the next card, down back; no wrap at either end. Each click is a
    // gesture of its own: the next waits until the strip of this one has gone.
    struct Step {
        int button;
        std::uint32_t shown;
    };
    const Step steps[] = {{5, two}, {5, one}, {5, one}, {4, two}, {4, three}, {4, three}};
    int index = 0;
    for (const Step& step : steps) {
        wheelWithSuper(step.button);
        ASSERT_TRUE(stripFlashes(3)) << "step " << index;
        ASSERT_TRUE(shows({step.shown}, Arrangement::full, all)) << "step " << index;
        if (index == 0) {
            const QImage screen = test::screenshot(*probe);
            test::writePng(screen, QStringLiteral("card-switch"));
            EXPECT_TRUE(contentFills(screen, slots(Arrangement::full)[0]));
        }
        ++index;
    }
}

TEST_F(VeskOverlays, SplitUpAndDownMoveTheCardsAndFlashTheStrip) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two", "three"});
    ASSERT_FALSE(HasFailure());
    const std::uint32_t one = all[0];
    const std::uint32_t two = all[1];
    const std::uint32_t three = all[2];

    // Split breaks a merged card into one card per window, in place, the first one shown.
    command("prev");
    command("merge");
    ASSERT_TRUE(shows({two, three}, Arrangement::sideBySide, all));
    command("split");
    EXPECT_TRUE(shows({two}, Arrangement::full, all));
    command("next");
    EXPECT_TRUE(shows({three}, Arrangement::full, all));
    command("prev");
    command("prev");
    EXPECT_TRUE(shows({one}, Arrangement::full, all));

    // Up and down carry the current card through the deck, keep it on screen and flash the
    // strip, its highlight on the card's new row. Each row: the command, the card on screen
    // after it, the strip's highlighted row, then the cards prev and next reach from there.
    command("next");
    command("next");
    ASSERT_TRUE(shows({three}, Arrangement::full, all));
    ASSERT_TRUE(test::waitUntil([&] { return !panelAt(stripFrame(3)); }));
    struct Move {
        const char* command;
        std::uint32_t shown;
        int row;
        std::vector<std::uint32_t> before; // prev from here, one card after the other
    };
    const std::vector<Move> moves{
        {"up", three, 1, {one}},       // one, three, two
        {"up", three, 0, {}},          // three, one, two
        {"up", three, 0, {}},          // the first card: nothing moves
        {"down", three, 1, {one}},     // one, three, two
        {"down", three, 2, {two, one}} // one, two, three
    };
    for (const Move& move : moves) {
        const QImage before = test::screenshot(*probe);
        command(move.command);
        const Rect strip = stripFrame(3);
        QImage shown;
        const bool flashed = test::waitUntil([&] {
            shown = test::screenshot(*probe);
            return stripShows(before, shown, strip, 3, move.row);
        });
        test::writePng(shown, QStringLiteral("strip-") + QString::fromLatin1(move.command) +
                                  QString::number(move.row));
        EXPECT_TRUE(flashed) << move.command << " to row " << move.row << "; " << describePanels();
        EXPECT_TRUE(shows({move.shown}, Arrangement::full, all)) << move.command;
        ASSERT_TRUE(test::waitUntil([&] { return !panelAt(strip); })) << "the strip stays";
        // Walk back to check the order, then forward again to the moved card.
        for (std::uint32_t window : move.before) {
            command("prev");
            EXPECT_TRUE(shows({window}, Arrangement::full, all)) << move.command;
        }
        for (std::size_t i = 0; i < move.before.size(); ++i) {
            command("next");
        }
        ASSERT_TRUE(shows({move.shown}, Arrangement::full, all)) << move.command;
        ASSERT_TRUE(test::waitUntil([&] { return !panelAt(strip); })) << "the strip stays";
    }
}

TEST_F(VeskOverlays, HoldingSuperShowsTheGrabLayerOverTheCardsSlots) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two"});
    ASSERT_FALSE(HasFailure());
    const std::uint32_t one = all[0];
    const std::uint32_t two = all[1];
    command("prev");
    command("merge");
    ASSERT_TRUE(shows({one, two}, Arrangement::sideBySide, all));
    ASSERT_TRUE(test::waitUntil([&] { return !panelAt(stripFrame(1)); }));
    const QImage before = test::screenshot(*probe);

    // Super alone, held: the grab layer over the work area and the strip.
    ASSERT_TRUE(session.run({"xdotool", "keydown", "super"}));
    const bool layer = test::waitUntil(
        [&] { return panelAt(workarea).has_value() && panelAt(stripFrame(1)).has_value(); });
    QImage shown;
    const std::vector<Rect> cardSlots = slots(Arrangement::sideBySide);
    const auto buttonOf = [](const Rect& slot) {
        return pixelsOf(Rect(slot.midX() - 28, slot.midY() - 28, 56, 56));
    };
    // Every slot gets its move button (accent-filled, 56 across, in the slot's middle).
    const bool drawn =
        layer && test::waitUntil([&] {
            shown = test::screenshot(*probe);
            return std::all_of(cardSlots.begin(), cardSlots.end(), [&](const Rect& slot) {
                return accentShare(shown, buttonOf(slot)) > 0.4;
            });
        });
    test::writePng(shown, QStringLiteral("grab-layer"));
    ASSERT_TRUE(session.run({"xdotool", "keyup", "super"}));
    ASSERT_TRUE(layer) << describePanels();
    EXPECT_TRUE(drawn) << "no move button in a slot's middle";
    for (const Rect& slot : cardSlots) {
        // Only there: the rest of the slot is lightly veiled, with no accent.
        const QRect middle = buttonOf(slot);
        const QRect aside = middle.translated(-middle.width() * 2, 0);
        EXPECT_EQ(accentShare(shown, aside), 0) << slot.x;
        EXPECT_GT(changedShare(before, shown, aside), 0.9) << slot.x << ": no veil";
        // The outline runs along the slot's edges, lighter than what lies under it.
        const int x = static_cast<int>(slot.midX());
        const int y = static_cast<int>(slot.maxY()) - 1;
        EXPECT_GT(qGray(shown.pixel(x, y)), qGray(before.pixel(x, y))) << slot.x;
    }
    // Outside every slot, in the margin of the work area, there is no veil.
    // (A quarter of the way down: the margin's handle stands in the middle.)
    const QRect margin = pixelsOf(Rect(workarea.x + 1, workarea.y + workarea.height / 4, 5, 20));
    EXPECT_EQ(changedShare(before, shown, margin), 0);

    // Letting go ends grab mode: the layer goes, the card stays.
    EXPECT_TRUE(test::waitUntil([&] { return !panelAt(workarea).has_value(); }));
    EXPECT_TRUE(shows({one, two}, Arrangement::sideBySide, all));
}

TEST_F(VeskOverlays, CardsOfApplicationsThatTakeNoFocusStayCurrentWhileOnScreen) {
    startVesk();
    std::vector<std::uint32_t> all = xtermCards({"two", "one"});
    ASSERT_FALSE(HasFailure());
    // xcalc takes the focus; xclock and xeyes take none (a false input hint and no
    // WM_TAKE_FOCUS), so no window manager gives it to them and it stays where it was.
    for (const char* program : {"xcalc", "xclock", "xeyes"}) {
        const std::uint32_t window = open({program});
        ASSERT_NE(window, 0u) << program;
        all.push_back(window);
        // Its card comes after the one on screen, shown or not (nothing activates a window that
        // takes no focus): shown, the next one comes after it.
        ASSERT_TRUE(test::waitUntil([&] { return parked(window) || alone(all) == window; }))
            << program << " got no card";
        if (parked(window)) {
            command("next");
        }
        ASSERT_TRUE(test::waitUntil([&] { return alone(all) == window; })) << program;
    }
    const int rows = static_cast<int>(all.size());
    for (int i = 1; i < rows; ++i) {
        command("prev");
    }
    ASSERT_TRUE(test::waitUntil([&] { return alone(all) == all[0]; }));

    // Each step shows the card after or before the one on screen, with the focus on no parked
    // window; up and down then act on that card (its strip row highlighted each time) and put it
    // back, which paces the steps past the quiet period as a user does.
    struct Step {
        const char* command;
        int shown;
    };
    const Step steps[] = {{"next", 1}, {"next", 2}, {"next", 3}, {"next", 4},
                          {"next", 4}, {"prev", 3}, {"prev", 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " to " + std::to_string(step.shown));
        const std::uint32_t shown = all[static_cast<std::size_t>(step.shown)];
        command(step.command);
        ASSERT_TRUE(test::waitUntil([&] { return alone(all) == shown; }))
            << shows({shown}, Arrangement::full, all).message();
        EXPECT_TRUE(test::waitUntil([&] { return !focusOnParked(all); }))
            << "the focus stays on " << focusOnParked(all).value_or(0);
        EXPECT_EQ(flashedRow("up", rows), step.shown - 1) << describePanels();
        EXPECT_EQ(flashedRow("down", rows), step.shown) << describePanels();
        EXPECT_EQ(alone(all), shown);
        EXPECT_EQ(focusOnParked(all), std::nullopt);
    }
}

TEST_F(VeskOverlays, SuperHeldAfterAHotKeyStillShowsTheGrabLayer) {
    startVesk();
    const std::vector<std::uint32_t> all = xtermCards({"one", "two"});
    ASSERT_FALSE(HasFailure());
    // xdotool lets go of the modifiers before the key: while the hot key is down, the program
    // holds the keyboard and hears no raw key event.
    for (const char* chord : {"ctrl+alt+l", "ctrl+alt+Down", "ctrl+alt+l"}) {
        SCOPED_TRACE(chord);
        keys(chord);
        ASSERT_TRUE(test::waitUntil([&] { return !panelAt(stripFrame(2)); }));
        ASSERT_TRUE(session.run({"xdotool", "keydown", "super"}));
        const bool layer = test::waitUntil([&] { return panelAt(workarea).has_value(); }, 5s);
        ASSERT_TRUE(session.run({"xdotool", "keyup", "super"}));
        EXPECT_TRUE(layer) << "no grab layer; " << describePanels();
        EXPECT_TRUE(test::waitUntil([&] { return !panelAt(workarea).has_value(); }));
    }
}

} // namespace
} // namespace vesk
