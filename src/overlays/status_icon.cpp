// The status icon's drawing: chevrons, back cards, the front card cut free, its window dots and
// the badge.
#include "overlays/status_icon.h"

namespace vesk {
namespace {

constexpr double chevronWidth = 1.4;
constexpr Rect frontCard{2.2, 6, 13.6, 6.2};
// The clearance around the front card: the card grown by 0.9 on every side.
constexpr double clearance = 0.9;
constexpr double dotSide = 1.2;

TemplateFill rounded(Rect rect, double radius, double alpha = 1,
                     BlendMode blend = BlendMode::normal) {
    return {rect, radius, false, alpha, blend};
}

TemplateFill oval(Rect rect, BlendMode blend = BlendMode::normal) {
    return {rect, 0, true, 1, blend};
}

} // namespace

TemplateImage StatusIcon::image(bool badge) {
    TemplateImage icon;
    icon.size = size;
    icon.accessibilityDescription = std::string(badge ? badgeDescription : description);
    auto& steps = icon.steps;
    steps.push_back(TemplateStroke{{{6.6, 2.8}, {9, 0.8}, {11.4, 2.8}}, chevronWidth, 1});
    steps.push_back(TemplateStroke{{{6.6, 15.2}, {9, 17.2}, {11.4, 15.2}}, chevronWidth, 1});
    steps.push_back(rounded({4.6, 3.7, 8.8, 4}, 1.4, 0.5));
    steps.push_back(rounded({4.6, 10.5, 8.8, 4}, 1.4, 0.5));
    steps.push_back(rounded(frontCard.insetBy(-clearance, -clearance), 2.6, 1, BlendMode::clear));
    steps.push_back(rounded(frontCard, 1.9));
    for (const double x : {3.7, 5.5, 7.3}) {
        steps.push_back(oval({x, 7.5, dotSide, dotSide}, BlendMode::clear));
    }
    if (badge) {
        steps.push_back(oval({12.2, 0, 6, 6}, BlendMode::clear));
        steps.push_back(oval({13.2, 1, 4, 4}));
    }
    return icon;
}

} // namespace vesk
