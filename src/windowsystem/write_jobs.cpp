// Accessibility writes on the writer queue: placement, live drain, park and focus.
#include "windowsystem/write_jobs.h"

#include "platform/formatted.h"
#include "windowsystem/ax_reads.h"
#include "windowsystem/placement_geometry.h"

#include <cmath>

namespace vesk {

namespace {

// Reads back the size the window really took, which may differ from the one asked for, and moves
// the window to the origin recenteredOrigin derives from it within the target frame. If the size
// can't be read or no new origin comes back, the position written earlier stays.
void recenter(Accessibility& ax, const Element& element, const Rect& target) {
    auto actual = readSize(ax, element);
    if (!actual) {
        return;
    }
    if (auto origin = recenteredOrigin(target, *actual)) {
        writePosition(ax, element, *origin);
    }
}

} // namespace

// Sorts the jobs into one batch of moves and one of resizes, so a job with both flags lands in
// each and a job with neither writes nothing.
void runPlacements(Accessibility& ax, const std::vector<PlacementJob>& jobs) {
    std::vector<std::pair<Element, Point>> moves;
    std::vector<std::pair<Element, Size>> resizes;
    for (const PlacementJob& job : jobs) {
        if (job.move) {
            moves.emplace_back(job.element, job.frame.origin());
        }
        if (job.resize) {
            resizes.emplace_back(job.element, job.frame.size());
        }
    }
    if (!moves.empty()) {
        writePositions(ax, moves);
    }
    if (!resizes.empty()) {
        writeSizes(ax, resizes);
    }
    // This pass must follow the size writes, because recenter reads the size they left behind. A
    // centred job that did not resize is skipped.
    for (const PlacementJob& job : jobs) {
        if (job.resize && job.centered) {
            recenter(ax, job.element, job.frame);
        }
    }
}

void runDrain(Accessibility& ax, LatestFrames& latest, WindowNumber window,
              LatestFrames::Round round, const Element& element) {
    // Each pass takes the newest frame afresh, so one that arrives while the previous is being
    // written is picked up by the next pass without another job. The loop ends once nothing is
    // pending for this window in this round.
    while (auto pending = latest.take(window, round)) {
        writePosition(ax, element, pending->frame.origin());
        writeSize(ax, element, pending->frame.size());
        if (pending->centered) {
            recenter(ax, element, pending->frame);
        }
    }
}

namespace {

/// With no other screen both corners score nothing and the first wins whatever the size: the
/// read would cost a round trip for nothing.
Size parkSize(Accessibility& ax, const ParkJob& job) {
    if (job.others.empty()) {
        return unknownParkSize;
    }
    // A failed read falls back to the placeholder size, so the window is still parked.
    return readSize(ax, job.element).value_or(unknownParkSize);
}

} // namespace

void runParks(Accessibility& ax, Log& log, SerialQueue& writer, std::vector<ParkJob> jobs) {
    // The list shrinks to the failures after each attempt, so the loop stops early once it is
    // empty.
    for (long attempt = 0; attempt < parkAttempts && !jobs.empty(); ++attempt) {
        if (attempt > 0) {
            // The pause holds up the writer itself, at most twice: with three attempts that is 2 ×
            // 0.15 = 0.3 seconds.
            writer.sleep(parkRetryDelay);
        }
        std::vector<Point> targets;
        for (const ParkJob& job : jobs) {
            targets.push_back(parkTarget(job.display, job.others, parkSize(ax, job)));
        }
        std::vector<std::pair<Element, Point>> moves;
        std::vector<Element> elements;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            moves.emplace_back(jobs[i].element, targets[i]);
            elements.push_back(jobs[i].element);
        }
        // The statuses and read-backs are matched to jobs and targets by index, so all of these
        // must keep the same order and length.
        const std::vector<AxStatus> statuses = writePositions(ax, moves);
        const std::vector<std::optional<Point>> backs = readPositions(ax, elements);
        std::vector<ParkJob> failed;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const std::optional<Point>& back = backs[i];
            // The read-back decides, not the write status: a write that reported an error still
            // counts if the window is there. The comparison is strict, so for a target x of 1919,
            // 1917.5 passes and 1917 does not. A position that can't be read counts as a failure.
            if (back && std::fabs(back->x - targets[i].x) < parkTolerance) {
                continue;
            }
            log.log(logSubsystem, logcategory::windows, LogLevel::error,
                    formatted("park %u attempt %ld: AX %d", jobs[i].window, attempt, statuses[i]));
            if (statuses[i] != ax::invalidUIElement) {
                failed.push_back(std::move(jobs[i])); // a window that is gone is not tried again
            }
        }
        jobs = std::move(failed);
    }
}

// No call depends on the result of the one before, so a refused raise still leaves the other two
// to be tried.
void runFocus(Accessibility& ax, const FocusJob& job) {
    ax.performAction(job.window, ax::raise);
    ax.setAttribute(job.window, ax::main, Value(true));
    ax.setAttribute(job.application, ax::frontmost, Value(true));
}

} // namespace vesk
