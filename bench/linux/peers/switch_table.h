// The figures of one switching system over a run, and the table that compares them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::bench {

struct SwitchRow {
    /// Ours are compared with the peers, and so is a floor (the least any client asking for
    /// the same change pays); a baseline (a bare process start) with nothing.
    enum class Kind { ours, floor, peer, baseline };

    explicit SwitchRow(std::string rowName, Kind rowKind = Kind::peer)
        : name(std::move(rowName))
        , kind(rowKind) {}

    std::string name;
    /// Why the row was not measured; empty when it was.
    std::string skipped;
    /// Milliseconds from the request to the last window event of each switch.
    std::vector<double> times;
    /// Milliseconds to the first event after the quiet gap, for the switches that had one.
    std::vector<double> late;
    /// Switches after which the server changed nothing.
    int unchanged = 0;
    /// Windows found out of place at the end of the switches (counted where they are checked),
    /// and of those the ones still out of place a second later (left there, not late).
    std::optional<int> outOfPlace;
    int leftOutOfPlace = 0;
    Kind kind;
    /// What one of our rows must reach: at most `most` times the fastest median of the peer
    /// rows named.
    struct Goal {
        std::vector<std::string> peers;
        double most = 1;
    };
    std::optional<Goal> goal;
    /// The floor row of the same window manager, and the most this row may take over it.
    struct OverFloor {
        std::string floor;
        std::optional<double> most;
    };
    std::optional<OverFloor> overFloor;

    /// What the switch waited for, one entry per switch, where counted: replies taken on the
    /// main connection and the waits among them that found no reply read yet (round trips;
    /// in this process, and for the built program as its transactions count them),
    /// window-manager barriers and server time stamps (seen on the X server).
    struct Waits {
        std::vector<double> replies;
        std::vector<double> roundTrips;
        std::vector<double> barriers;
        std::vector<double> timeStamps;
    };
    std::optional<Waits> waits;
};

double median(std::vector<double> values);

/// Median, range and late events per row, each of our rows over each peer row, then the
/// goals and whether they were met.
std::string table(const std::string& title, const std::vector<SwitchRow>& rows);

} // namespace vesk::bench
