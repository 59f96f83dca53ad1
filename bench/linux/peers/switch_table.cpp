/*
 * Turns the measured rows of a run into a Markdown report: a main table first, then sections that
 * set rows against one another or list their waits. table() walks the same rows once per section
 * and collects each section's text apart, so that a heading appears only when there is something
 * below it. Comparisons rest on medians, and rows that were skipped or have no times are kept out
 * of them. Nothing is kept between calls.
 */
#include "switch_table.h"

#include <algorithm>
#include <cstdio>

namespace vesk::bench {

namespace {

// The buffer holds 1023 bytes and the terminating zero; snprintf cuts longer text. The values go
// through C varargs, so strings must be passed as c_str().
std::string format(const char* pattern, auto... values) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Guards the medians and minmax_element below: a row that passes has at least one time, so its
// iterators can be dereferenced.
bool measured(const SwitchRow& row) {
    return row.skipped.empty() && !row.times.empty();
}

/// Mean (range) of counts per switch; "–" when none were counted.
std::string perSwitch(const std::vector<double>& counts) {
    if (counts.empty()) {
        return "–";
    }
    double sum = 0;
    for (double count : counts) {
        sum += count;
    }
    // Counts of 2, 3 and 4 give "3.00 (2–4)". The list is not empty here, so both iterators point
    // at an element.
    auto [low, high] = std::minmax_element(counts.begin(), counts.end());
    return format("%.2f (%.0f–%.0f)", sum / static_cast<double>(counts.size()), *low, *high);
}

} // namespace

// Takes a copy, because it sorts. An even count averages the middle two: 4, 1, 3, 2 sorts to 1, 2,
// 3, 4 and gives 2.5. An empty list gives 0, so callers that divide by a median check the row
// first.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string table(const std::string& title, const std::vector<SwitchRow>& rows) {
    std::string out = "## " + title + "\n\n";
    out += "| Switch | n | median ms | range ms | unchanged | late (after quiet) | out of place (a "
           "second later) |\n";
    out += "|---|---|---|---|---|---|---|\n";
    for (const SwitchRow& row : rows) {
        // An unmeasured row still gets a line, with its reason or a general one, so that a missing
        // figure is visible in the report.
        if (!measured(row)) {
            out += "| " + row.name + " | skipped: " +
                   (row.skipped.empty() ? std::string("no switch measured") : row.skipped) +
                   " |||||\n";
            continue;
        }
        auto [low, high] = std::minmax_element(row.times.begin(), row.times.end());
        std::string late = "none";
        if (!row.late.empty()) {
            late = format("%zu, median %.0f ms", row.late.size(), median(row.late));
        }
        // A dash means that positions were not checked for this row; "0 (0)" means they were
        // checked and nothing was out of place.
        const std::string misses =
            row.outOfPlace ? format("%d (%d)", *row.outOfPlace, row.leftOutOfPlace) : "–";
        out += format("| %s | %zu | %.1f | %.1f–%.1f | %d | %s | %s |\n", row.name.c_str(),
                      row.times.size(), median(row.times), *low, *high, row.unchanged, late.c_str(),
                      misses.c_str());
    }
    std::string ratios;
    for (const SwitchRow& ours : rows) {
        if ((ours.kind != SwitchRow::Kind::ours && ours.kind != SwitchRow::Kind::floor) ||
            !measured(ours)) {
            continue;
        }
        ratios += "- " + ours.name + ":";
        for (const SwitchRow& peer : rows) {
            if (peer.kind != SwitchRow::Kind::peer || !measured(peer)) {
                continue;
            }
            // A median of 30 ms against a peer's 20 ms prints as 1.50×; below 1 our row is the
            // faster one. Each entry ends in a semicolon, which the line after the loop relies on.
            ratios +=
                format(" %.2f× %s;", median(ours.times) / median(peer.times), peer.name.c_str());
        }
        // Replaces the last semicolon with the line break. With no measured peer it replaces the
        // colon instead, leaving just the row's name.
        ratios.back() = '\n';
    }
    if (!ratios.empty()) {
        out += "\nMedian over each peer's median:\n\n" + ratios;
    }
    std::string goals;
    for (const SwitchRow& ours : rows) {
        if (!ours.goal || !measured(ours)) {
            continue;
        }
        // Stays empty until a named peer turns out to be measured, which tells "no peer" apart
        // from a median of 0.
        std::optional<double> fastest;
        std::string named;
        for (const std::string& name : ours.goal->peers) {
            auto peer = std::find_if(rows.begin(), rows.end(),
                                     [&](const SwitchRow& row) { return row.name == name; });
            // Names are collected even for peers that are absent or were skipped, so the line
            // shows what the goal was set against.
            named += (named.empty() ? "" : " / ") + name;
            if (peer != rows.end() && measured(*peer)) {
                const double m = median(peer->times);
                fastest = fastest ? std::min(*fastest, m) : m;
            }
        }
        if (!fastest) {
            goals += "- " + ours.name + ": no peer measured (" + named + ")\n";
            continue;
        }
        // With our median at 30 ms and peers at 20 and 25 ms, the ratio is 30 / 20 = 1.50, which
        // misses a goal of 1.4. The unrounded ratio is compared, so one just above the goal can
        // print as equal to it and still read "not met".
        const double ratio = median(ours.times) / *fastest;
        goals += format("- %s: %.2f× %s%s (%.1f ms), goal at most %.1f×: %s\n", ours.name.c_str(),
                        ratio, ours.goal->peers.size() > 1 ? "the fastest of " : "", named.c_str(),
                        *fastest, ours.goal->most, ratio <= ours.goal->most ? "met" : "not met");
    }
    if (!goals.empty()) {
        out += "\nGoals:\n\n" + goals;
    }
    std::string floors;
    for (const SwitchRow& ours : rows) {
        if (!measured(ours)) {
            continue;
        }
        for (const SwitchRow::OverFloor& over : ours.overFloors) {
            auto floor = std::find_if(rows.begin(), rows.end(),
                                      [&](const SwitchRow& row) { return row.name == over.floor; });
            if (floor == rows.end() || !measured(*floor)) {
                floors += "- " + ours.name + ": " + over.floor + " was not measured\n";
                continue;
            }
            const double ratio = median(ours.times) / median(floor->times);
            floors += format("- %s: %.2f× %s (%.1f ms over %.1f ms)", ours.name.c_str(), ratio,
                             over.floor.c_str(), median(ours.times), median(floor->times));
            if (over.most) {
                floors += format(", goal at most %.1f×: %s", *over.most,
                                 ratio <= *over.most ? "met" : "not met");
            }
            floors += "\n";
        }
    }
    if (!floors.empty()) {
        out += "\nMedian over the floor of the same window manager:\n\n" + floors;
    }
    std::string waits;
    for (const SwitchRow& row : rows) {
        if (!row.waits || !measured(row)) {
            continue;
        }
        // Each column is averaged over its own list, so a kind of wait that was not counted shows
        // a dash while the others show figures.
        waits += "| " + row.name + " | " + perSwitch(row.waits->replies) + " | " +
                 perSwitch(row.waits->roundTrips) + " | " + perSwitch(row.waits->barriers) + " | " +
                 perSwitch(row.waits->timeStamps) + " |\n";
    }
    if (!waits.empty()) {
        out += "\nWaits per switch, mean (range), from the request to the end of the quiet gap:\n\n"
               "| Switch | replies taken | round trips | window-manager barriers | server time "
               "stamps |\n|---|---|---|---|---|\n" +
               waits;
    }
    return out + "\n";
}

} // namespace vesk::bench
