// Shared test support for the overlays: a simulated desktop with one screen, and scene rounding
// so that computed and hand-written values compare exactly.
#pragma once

#include "platform/sim/sim_platform.h"
#include "scene/scene.h"

#include <cmath>
#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::test {

/// Rounds to micro-points; turns −0 into 0.
inline double round6(double v) {
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0 ? 0.0 : r;
}

inline Point rounded(Point p) {
    return {round6(p.x), round6(p.y)};
}
inline Rect rounded(const Rect& r) {
    return {round6(r.x), round6(r.y), round6(r.width), round6(r.height)};
}
inline Color rounded(const Color& c) {
    return {round6(c.red), round6(c.green), round6(c.blue), round6(c.alpha)};
}
inline std::optional<Shadow> rounded(std::optional<Shadow> s) {
    if (s) {
        s->color = rounded(s->color);
        s->opacity = round6(s->opacity);
        s->radius = round6(s->radius);
        s->offset = {round6(s->offset.dx), round6(s->offset.dy)};
    }
    return s;
}

/// The scene with every number rounded to micro-points.
inline Scene rounded(Scene scene) {
    for (Shape& shape : scene.shapes) {
        if (auto* r = std::get_if<RoundedRect>(&shape)) {
            r->frame = rounded(r->frame);
            r->cornerRadius = round6(r->cornerRadius);
            r->fill = rounded(r->fill);
            r->border = {round6(r->border.width), rounded(r->border.color)};
            r->shadow = rounded(r->shadow);
        } else if (auto* i = std::get_if<ImageShape>(&shape)) {
            i->frame = rounded(i->frame);
        } else if (auto* s = std::get_if<SymbolShape>(&shape)) {
            s->frame = rounded(s->frame);
            s->tint = rounded(s->tint);
        } else if (auto* p = std::get_if<PathShape>(&shape)) {
            for (PathElement& e : p->elements) {
                if (auto* m = std::get_if<MoveTo>(&e)) {
                    m->to = rounded(m->to);
                } else if (auto* l = std::get_if<LineTo>(&e)) {
                    l->to = rounded(l->to);
                } else {
                    auto& a = std::get<ArcTo>(e);
                    a = {rounded(a.center), round6(a.radius), round6(a.startAngle),
                         round6(a.endAngle)};
                }
            }
            p->lineWidth = round6(p->lineWidth);
            p->color = rounded(p->color);
            p->shadow = rounded(p->shadow);
        } else if (auto* t = std::get_if<TextShape>(&shape)) {
            t->frame = rounded(t->frame);
            t->color = rounded(t->color);
        }
    }
    return scene;
}

inline std::vector<Rect> rounded(const std::vector<Rect>& rects) {
    std::vector<Rect> out;
    for (const Rect& r : rects) {
        out.push_back(rounded(r));
    }
    return out;
}

/// A simulated desktop whose primary screen is 1440 × 900 points with a 25-point menu bar.
class OverlayTest : public testing::Test {
protected:
    OverlayTest() { sim.desktop().addScreen({.frame = {0, 0, 1440, 900}}); }

    static sim::SimPanel& simPanel(Panel& panel) { return sim::SimUI::sim(panel); }

    sim::SimPlatform sim;
    /// Callbacks append here, in order.
    std::vector<std::string> calls;
};

/// A fixture run once per row of a table of cases (`GetParam()`).
template <typename Fixture, typename Case>
class CaseTable : public Fixture, public testing::WithParamInterface<Case> {};

// In the unnamed namespace that every test file puts its case structs in, so that gtest finds it
// for them by argument-dependent lookup.
namespace {

/// Shows a case of a table by its name in gtest's output.
template <typename Case>
requires requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string_view>;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

} // namespace

} // namespace vesk::test
