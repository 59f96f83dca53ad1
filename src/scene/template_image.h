// TemplateImage: a small drawn image of black ink that the system tints (a menu-bar icon).
#pragma once

#include "model/geometry.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace vesk {

/// How a step combines with what is drawn before it: painted over, or cut out.
enum class BlendMode : std::uint8_t { normal, clear };

/// An open polyline stroked with round caps and joins.
struct TemplateStroke {
    std::vector<Point> points;
    double lineWidth = 1;
    double alpha = 1;
    friend bool operator==(const TemplateStroke&, const TemplateStroke&) = default;
};

/// A filled rounded rectangle, or the oval inscribed in `rect`.
struct TemplateFill {
    Rect rect;
    double cornerRadius = 0;
    bool oval = false;
    double alpha = 1;
    BlendMode blend = BlendMode::normal;
    friend bool operator==(const TemplateFill&, const TemplateFill&) = default;
};

using TemplateStep = std::variant<TemplateStroke, TemplateFill>;

/// Drawn in order from a transparent start, in top-left-origin points; only the ink's alpha
/// matters (a template image is recoloured by the system).
struct TemplateImage {
    Size size;
    std::string accessibilityDescription;
    std::vector<TemplateStep> steps;
    friend bool operator==(const TemplateImage&, const TemplateImage&) = default;
};

/// The ink's coverage per pixel, row by row from the top: 0 transparent, 255 opaque.
struct AlphaMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    std::uint8_t at(int x, int y) const {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
    friend bool operator==(const AlphaMask&, const AlphaMask&) = default;
};

/// Renders the image at `scale` pixels per point, 4 × 4 samples per pixel. For backends
/// without a drawing toolkit of their own, and for tests.
AlphaMask rasterize(const TemplateImage& image, int scale);

std::ostream& operator<<(std::ostream& out, const TemplateStep& step);

} // namespace vesk
