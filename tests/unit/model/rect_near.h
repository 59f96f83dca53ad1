// Compares lists of frames with a small tolerance, printing both lists when they differ.
#pragma once

#include "model/geometry.h"

#include <cmath>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {

// Passes when both lists have the same length and, index by index, x, y, width and height differ
// by at most the tolerance, the limit included; otherwise the failure carries both lists in full.
inline testing::AssertionResult framesNear(const std::vector<Rect>& actual,
                                           const std::vector<Rect>& expected,
                                           double tolerance = 1e-9) {
    // A NaN coordinate makes this false, so it counts as a difference even against another NaN.
    const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
    bool same = actual.size() == expected.size();
    // Testing same first ends the loop at the first mismatch and keeps expected[i] in range when
    // the lengths differ.
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        const Rect& a = actual[i];
        const Rect& e = expected[i];
        same =
            near(a.x, e.x) && near(a.y, e.y) && near(a.width, e.width) && near(a.height, e.height);
    }
    if (same) {
        return testing::AssertionSuccess();
    }
    std::ostringstream text;
    text << "frames\n  actual:  ";
    for (const Rect& r : actual) {
        text << r << " ";
    }
    text << "\n  expected:";
    for (const Rect& r : expected) {
        text << " " << r;
    }
    return testing::AssertionFailure() << text.str();
}

} // namespace vesk
