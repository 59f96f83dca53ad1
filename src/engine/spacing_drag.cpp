// Spacing drags: gap zones change the gap twice as fast as the pointer moves (the gap opens on
// both sides of the pointer), margin zones one margin, corners both margins in proportion.
#include "engine/spacing_drag.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vesk {

namespace {

std::string points(double value) {
    return std::to_string(std::llround(value));
}

} // namespace

double wholePoints(double value) {
    return std::round(value) + 0.0;
}

Size cardMarginLimits(const Rect& area) {
    return {std::max((area.width - minimumInnerArea.width) * 0.5, 0.0),
            std::max((area.height - minimumInnerArea.height) * 0.5, 0.0)};
}

void limitCardSpacing(Card& card, const Rect& area) {
    const Size limits = cardMarginLimits(area);
    const auto limit = [](std::optional<double>& value, double upper) {
        if (value) {
            value = std::isfinite(*value) ? std::optional(std::clamp(*value, 0.0, upper))
                                          : std::nullopt;
        }
    };
    if (!card.marginY && card.margin && *card.margin > limits.height) {
        card.marginY = limits.height;
    }
    limit(card.gap, maximumGap);
    limit(card.margin, limits.width);
    limit(card.marginY, limits.height);
}

std::optional<std::string> adjustCardSpacing(Card& card, const SpacingZone::Kind& kind, Vector grow,
                                             const SpacingStart& start, const Rect& area) {
    const Size limits = cardMarginLimits(area);
    const double maxH = limits.width;
    const double maxV = limits.height;
    const double mh = start.margin.width;
    const double mv = start.margin.height;

    return std::visit(
        [&](const auto& zone) -> std::optional<std::string> {
            using Zone = std::decay_t<decltype(zone)>;
            if constexpr (std::is_same_v<Zone, SpacingZone::Gap>) {
                const double gap =
                    std::clamp(wholePoints((grow.dx + grow.dy) * 2 + start.gap), 0.0, maximumGap);
                card.gap = gap;
                return "Pencereler arası: " + points(gap) + " pt";
            } else if constexpr (std::is_same_v<Zone, SpacingZone::Margin>) {
                if (zone.inward.dx != 0) {
                    const double h = std::clamp(wholePoints(grow.dx + mh), 0.0, maxH);
                    card.margin = h;
                    card.marginY = mv;
                    return "Yatay kenar: " + points(h) + " pt";
                }
                const double v = std::clamp(wholePoints(grow.dy + mv), 0.0, maxV);
                card.margin = mh;
                card.marginY = v;
                return "Dikey kenar: " + points(v) + " pt";
            } else {
                const double w = area.width - 2 * mh;
                const double h = area.height - 2 * mv;
                if (!(w > 0) || !(h > 0)) {
                    return std::nullopt;
                }
                double s = grow.dx / w + grow.dy / h;
                // Raised to the lower bound first, then lowered to the upper one, so that the
                // upper bound wins when the two cross.
                s = std::max(s, std::max(-2 * mh / w, -2 * mv / h));
                s = std::min(s, std::min(2 * (maxH - mh) / w, 2 * (maxV - mv) / h));
                // When the bounds cross (a start margin already beyond its limit), the other
                // margin could come out negative; a margin never goes below zero.
                const double newH = std::max(wholePoints(mh + w * s * 0.5), 0.0);
                const double newV = std::max(wholePoints(mv + h * s * 0.5), 0.0);
                card.margin = newH;
                card.marginY = newV;
                return points(area.width - 2 * newH) + " × " + points(area.height - 2 * newV);
            }
        },
        kind);
}

} // namespace vesk
