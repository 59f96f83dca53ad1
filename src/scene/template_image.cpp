// Rasterizing a template image by supersampling each pixel.
#include "scene/template_image.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vesk {
namespace {

// Renders stroke and fill steps into an 8-bit mask. Each pixel is cut into a grid with this many
// samples per side, and each sample point runs through the steps in order, where a yes-or-no
// coverage test decides whether a step changes the ink there. Averaging the samples is what
// softens the edges.
constexpr int samplesPerSide = 4;

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // t is where p projects onto the segment, 0 at a and 1 at b; the clamp below makes the ends
    // round. Two equal points would divide by zero, so t is 0 and the distance is to a.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Round caps and joins: the stroke is every point within half the width of the polyline.
bool covers(const TemplateStroke& stroke, Point p) {
    const double half = stroke.lineWidth / 2;
    // A single point has no segment for the loop below, so it is drawn as a dot; an empty list
    // covers nothing.
    if (stroke.points.size() == 1) {
        return std::hypot(p.x - stroke.points[0].x, p.y - stroke.points[0].y) <= half;
    }
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        if (distanceToSegment(p, stroke.points[i - 1], stroke.points[i]) <= half) {
            return true;
        }
    }
    return false;
}

bool covers(const TemplateFill& fill, Point p) {
    const Rect& r = fill.rect;
    if (!r.contains(p)) {
        return false;
    }
    if (fill.oval) {
        const double nx = (p.x - r.midX()) / (r.width / 2);
        const double ny = (p.y - r.midY()) / (r.height / 2);
        return nx * nx + ny * ny <= 1;
    }
    const double radius = std::min({fill.cornerRadius, r.width / 2, r.height / 2});
    // Distance past the inner rectangle whose corners are the centres of the rounding.
    const double dx = std::max({r.minX() + radius - p.x, 0.0, p.x - (r.maxX() - radius)});
    const double dy = std::max({r.minY() + radius - p.y, 0.0, p.y - (r.maxY() - radius)});
    // With a 10 × 10 rectangle at the origin and radius 3, point (1, 1) gives dx = dy = 2, and 8 ≤
    // 9 is inside; (0.5, 0.5) gives 12.5 and is cut off.
    return dx * dx + dy * dy <= radius * radius;
}

double inkAt(const TemplateImage& image, Point p) {
    double ink = 0;
    for (const TemplateStep& step : image.steps) {
        if (const auto* stroke = std::get_if<TemplateStroke>(&step)) {
            if (covers(*stroke, p)) {
                // Ink takes a share of what is still transparent: two steps of alpha 0.5 give 0.5,
                // then 0.75, and a clear of 0.5 then leaves 0.375. Alphas from 0 to 1 keep the sum
                // in that range, which the byte cast in rasterize needs.
                ink += (1 - ink) * stroke->alpha;
            }
            continue;
        }
        const auto& fill = std::get<TemplateFill>(step);
        if (!covers(fill, p)) {
            continue;
        }
        if (fill.blend == BlendMode::clear) {
            ink *= 1 - fill.alpha;
        } else {
            ink += (1 - ink) * fill.alpha;
        }
    }
    return ink;
}

} // namespace

AlphaMask rasterize(const TemplateImage& image, int scale) {
    AlphaMask mask;
    mask.width = static_cast<int>(std::lround(image.size.width * scale));
    mask.height = static_cast<int>(std::lround(image.size.height * scale));
    mask.alpha.reserve(static_cast<std::size_t>(mask.width) *
                       static_cast<std::size_t>(mask.height));
    const double step = 1.0 / (scale * samplesPerSide);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double sum = 0;
            for (int sy = 0; sy < samplesPerSide; ++sy) {
                for (int sx = 0; sx < samplesPerSide; ++sx) {
                    // Adding 0.5 samples the centre of each cell: at scale 2 the step is 0.125
                    // points, so pixel 1 starts at 4.5 × 0.125 = 0.5625.
                    const Point p{(x * samplesPerSide + sx + 0.5) * step,
                                  (y * samplesPerSide + sy + 0.5) * step};
                    sum += inkAt(image, p);
                }
            }
            const double coverage = sum / (samplesPerSide * samplesPerSide);
            // Eight full samples of 16 give 127.5, rounded to 128. Pixels are appended row by row,
            // the order AlphaMask::at relies on.
            mask.alpha.push_back(static_cast<std::uint8_t>(std::lround(coverage * 255)));
        }
    }
    return mask;
}

std::ostream& operator<<(std::ostream& out, const TemplateStep& step) {
    if (const auto* stroke = std::get_if<TemplateStroke>(&step)) {
        out << "stroke width " << stroke->lineWidth << " alpha " << stroke->alpha << " through";
        for (const Point& p : stroke->points) {
            out << " " << p;
        }
        return out;
    }
    const auto& fill = std::get<TemplateFill>(step);
    return out << (fill.blend == BlendMode::clear ? "clear " : "fill ")
               << (fill.oval ? "oval " : "rounded ") << fill.rect << " radius " << fill.cornerRadius
               << " alpha " << fill.alpha;
}

} // namespace vesk
