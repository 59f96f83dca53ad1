// The symbol library: each symbol is strokes and fills in a 24-point square, minus cut-outs.
#include "platform/linux/qt/symbols.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vesk::qt {
namespace {

/// A symbol while it is drawn: stroked lines, filled areas and what is cut out of both.
struct Glyph {
    // Only centre lines are kept here; outline() gives them their width, so one drawing serves
    // every weight.
    QPainterPath strokes;
    QPainterPath fills;
    // Widened by outline() like the strokes, but then taken away from the result instead of added
    // to it.
    QPainterPath cutStrokes;
    QPainterPath cuts;

    // Needs at least one point, since the first is read before any check. The moveTo starts a new
    // subpath, so lines from separate calls do not get joined to each other.
    static void line(QPainterPath& path, std::initializer_list<QPointF> points) {
        auto it = points.begin();
        path.moveTo(*it);
        for (++it; it != points.end(); ++it) {
            path.lineTo(*it);
        }
    }
    void stroke(std::initializer_list<QPointF> points) { line(strokes, points); }
    void cutStroke(std::initializer_list<QPointF> points) { line(cutStrokes, points); }

    // Builds the area in a fixed order: fills, then the widened strokes joined to them, and the
    // cut-outs subtracted last. Subtracting earlier would let a stroke added afterwards paint over
    // a hole.
    QPainterPath outline(double width) const {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath result = fills;
        if (!strokes.isEmpty()) {
            result = result.united(stroker.createStroke(strokes));
        }
        QPainterPath cut = cuts;
        if (!cutStrokes.isEmpty()) {
            // Cut-outs read as strokes of the same weight with a little air around them.
            stroker.setWidth(width * 1.1);
            // The stroker is shared, so its width may change only after the normal strokes are
            // made. At regular weight a cut is 1.7 * 1.1 = 1.87 wide.
            cut = cut.united(stroker.createStroke(cutStrokes));
        }
        if (!cut.isEmpty()) {
            result = result.subtracted(cut);
        }
        // Merges overlapping subpaths into one outline without crossing edges, so that filling it
        // leaves no unintended gaps where parts overlap.
        return result.simplified();
    }
};

// Widths are in units of the 24-unit square and scale with it: 1.7 becomes 3.4 in a symbol drawn
// at 48 points.
double strokeWidth(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular:
        return 1.7;
    case FontWeight::medium:
        return 2.0;
    case FontWeight::semibold:
        return 2.3;
    case FontWeight::bold:
        return 2.7;
    }
    // Reached only by a value outside the cases above, which then draws as regular.
    return 1.7;
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// An arrow along x = cx from y0 to y1 with its head at y1.
void arrow(Glyph& g, double cx, double y0, double y1, double head, bool cut = false) {
    // Y grows downwards. For y0 = 20, y1 = 4 and head = 6 the arrow points up, dir is 1, and the
    // wings end at y = 4 + 6 = 10, at cx - 6 and cx + 6.
    const double dir = y1 < y0 ? 1 : -1; // the head's wings go back toward y0
    if (cut) {
        g.cutStroke({{cx, y0}, {cx, y1}});
        g.cutStroke({{cx - head, y1 + dir * head}, {cx, y1}, {cx + head, y1 + dir * head}});
    } else {
        g.stroke({{cx, y0}, {cx, y1}});
        g.stroke({{cx - head, y1 + dir * head}, {cx, y1}, {cx + head, y1 + dir * head}});
    }
}

// Adds to whatever the glyph already holds, so a caller can draw more on top, as the plus variant
// does.
void twoCards(Glyph& g, bool slash) {
    // The front card hides the back card's corner, as a card lying on another does.
    QPainterPath back = roundedRect(7, 3.5, 14.5, 11, 2.5);
    QPainterPath front = roundedRect(2.5, 9.5, 14.5, 11, 2.5);
    QPainterPathStroker stroker;
    stroker.setWidth(1.7);
    g.strokes.addPath(front);
    // The back card is widened here and stored as a fill because the front card's area must be
    // removed from it alone. As a cut-out, that area would also take away the inner half of the
    // front card's own stroke.
    g.fills = g.fills.united(stroker.createStroke(back).subtracted(front));
    if (slash) {
        // The slash is a normal stroke, so it adds ink across both cards and cuts nothing.
        g.stroke({{3, 3}, {21, 21}});
    }
}

using Builder = std::function<void(Glyph&)>;

// The table is built on the first call, which the language makes safe between threads, and is not
// changed afterwards. The transparent comparator std::less<> lets symbolPath search with a
// string_view without making a string.
const std::map<std::string, Builder, std::less<>>& builders() {
    static const std::map<std::string, Builder, std::less<>> table{
        {"plus",
         [](Glyph& g) {
             g.stroke({{12, 4}, {12, 20}});
             g.stroke({{4, 12}, {20, 12}});
         }},
        {"minus",
         [](Glyph& g) {
             g.stroke({{4, 12}, {20, 12}});
         }},
        {"arrow.up", [](Glyph& g) { arrow(g, 12, 20, 4, 6); }},
        {"arrow.down", [](Glyph& g) { arrow(g, 12, 4, 20, 6); }},
        {"arrow.up.arrow.down",
         [](Glyph& g) {
             // The heads reach 4 to each side, so both touch x = 12, but at different heights: the
             // left wings end at y = 8, the right ones at y = 16.
             arrow(g, 8, 20, 4, 4);
             arrow(g, 16, 4, 20, 4);
         }},
        {"arrow.up.and.down.and.arrow.left.and.right",
         [](Glyph& g) {
             g.stroke({{12, 2.5}, {12, 21.5}});
             g.stroke({{2.5, 12}, {21.5, 12}});
             g.stroke({{8.5, 6}, {12, 2.5}, {15.5, 6}});
             g.stroke({{8.5, 18}, {12, 21.5}, {15.5, 18}});
             g.stroke({{6, 8.5}, {2.5, 12}, {6, 15.5}});
             g.stroke({{18, 8.5}, {21.5, 12}, {18, 15.5}});
         }},
        {"exclamationmark.triangle",
         [](Glyph& g) {
             // The first point is repeated at the end because addPolygon does not close the shape
             // by itself; without it the last side would be missing.
             g.strokes.addPolygon(QPolygonF({{12, 3}, {21.5, 20}, {2.5, 20}, {12, 3}}));
             g.stroke({{12, 9}, {12, 13.5}});
             g.fills.addPath(circle(12, 16.8, 1.2));
         }},
        {"exclamationmark.triangle.fill",
         [](Glyph& g) {
             // Stroked as well as filled, so the solid triangle gets the same rounded corners and
             // outer size as the outlined one.
             g.strokes.addPolygon(QPolygonF({{12, 3}, {21.5, 20}, {2.5, 20}, {12, 3}}));
             g.fills.addPolygon(QPolygonF({{12, 3}, {21.5, 20}, {2.5, 20}, {12, 3}}));
             g.cutStroke({{12, 9}, {12, 13.5}});
             g.cuts.addPath(circle(12, 16.8, 1.3));
         }},
        {"plus.circle.fill",
         [](Glyph& g) {
             g.fills.addPath(circle(12, 12, 10));
             g.cutStroke({{12, 7}, {12, 17}});
             g.cutStroke({{7, 12}, {17, 12}});
         }},
        {"minus.circle.fill",
         [](Glyph& g) {
             g.fills.addPath(circle(12, 12, 10));
             g.cutStroke({{7, 12}, {17, 12}});
         }},
        {"arrow.down.circle.fill",
         [](Glyph& g) {
             g.fills.addPath(circle(12, 12, 10));
             // The final argument sends the arrow to the cut strokes, leaving an arrow-shaped hole
             // in the disc.
             arrow(g, 12, 6.5, 17, 4, true);
         }},
        {"arrow.up.square",
         [](Glyph& g) {
             g.strokes.addPath(roundedRect(3, 3, 18, 18, 4));
             arrow(g, 12, 16.5, 7.5, 4);
         }},
        {"arrow.down.square",
         [](Glyph& g) {
             g.strokes.addPath(roundedRect(3, 3, 18, 18, 4));
             arrow(g, 12, 7.5, 16.5, 4);
         }},
        {"rectangle.split.2x1",
         [](Glyph& g) {
             g.strokes.addPath(roundedRect(2.5, 5, 19, 14, 3));
             g.stroke({{12, 5}, {12, 19}});
         }},
        {"plus.rectangle.on.rectangle",
         [](Glyph& g) {
             twoCards(g, false);
             // Centred on the front card, not on the square: x = 2.5 + 14.5 / 2 = 9.75 and y = 9.5
             // + 11 / 2 = 15, with arms of 3.
             g.stroke({{9.75, 12}, {9.75, 18}});
             g.stroke({{6.75, 15}, {12.75, 15}});
         }},
        {"rectangle.on.rectangle.slash", [](Glyph& g) { twoCards(g, true); }},
        {"hand.tap",
         [](Glyph& g) {
             // A raised finger with two tap rings above its tip.
             g.strokes.addPath(roundedRect(9.5, 9, 5, 13, 2.5));
             QPainterPath rings;
             // Moving to the arc's start first avoids a connecting line. Angles run
             // counter-clockwise from three o'clock, so 200 with a sweep of -220 goes clockwise
             // over the top to -20 and stays open below. Both rings are centred on (12, 9), with
             // radii 4 and 7.
             rings.arcMoveTo(QRectF(8, 5, 8, 8), 200);
             rings.arcTo(QRectF(8, 5, 8, 8), 200, -220);
             rings.arcMoveTo(QRectF(5, 2, 14, 14), 205);
             rings.arcTo(QRectF(5, 2, 14, 14), 205, -230);
             g.strokes.addPath(rings);
         }},
    };
    return table;
}

} // namespace

// Unknown names return before the cache is touched, so the cache can grow no larger than the
// table's names times the weights asked for.
std::optional<QPainterPath> symbolPath(std::string_view name, FontWeight weight) {
    const auto& table = builders();
    const auto builder = table.find(name);
    if (builder == table.end()) {
        return std::nullopt;
    }
    static std::mutex lock;
    static std::map<std::pair<std::string, FontWeight>, QPainterPath> built;
    // Held while the outline is built too, so a second thread asking for the same symbol waits and
    // then finds it in the cache.
    std::lock_guard guard(lock);
    auto key = std::make_pair(std::string(name), weight);
    if (auto it = built.find(key); it != built.end()) {
        return it->second;
    }
    Glyph glyph;
    builder->second(glyph);
    QPainterPath path = glyph.outline(strokeWidth(weight));
    built.emplace(std::move(key), path);
    return path;
}

} // namespace vesk::qt
