// Accessibility writes on the writer queue: placement, live drain, park and focus.
#include "windowsystem/write_jobs.h"

#include "platform/formatted.h"
#include "windowsystem/ax_reads.h"
#include "windowsystem/placement_geometry.h"

#include <cmath>

namespace vesk {

namespace {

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

void runPlacement(Accessibility& ax, const PlacementJob& job) {
    if (job.move) {
        writePosition(ax, job.element, job.frame.origin());
    }
    if (!job.resize) {
        return;
    }
    writeSize(ax, job.element, job.frame.size());
    if (job.centered) {
        recenter(ax, job.element, job.frame);
    }
}

void runDrain(Accessibility& ax, LatestFrames& latest, WindowNumber window,
              LatestFrames::Round round, const Element& element) {
    while (auto pending = latest.take(window, round)) {
        writePosition(ax, element, pending->frame.origin());
        writeSize(ax, element, pending->frame.size());
        if (pending->centered) {
            recenter(ax, element, pending->frame);
        }
    }
}

void runPark(Accessibility& ax, Log& log, SerialQueue& writer, const ParkJob& job) {
    for (long attempt = 0; attempt < parkAttempts; ++attempt) {
        if (attempt > 0) {
            writer.sleep(parkRetryDelay);
        }
        const Size size = readSize(ax, job.element).value_or(unknownParkSize);
        const Point target = parkTarget(job.display, job.others, size);
        const AxStatus status = writePosition(ax, job.element, target);
        auto back = readPosition(ax, job.element);
        if (back && std::fabs(back->x - target.x) < parkTolerance) {
            return;
        }
        log.log(logSubsystem, logcategory::windows, LogLevel::error,
                formatted("park %u attempt %ld: AX %d", job.window, attempt, status));
        if (status == ax::invalidUIElement) {
            return; // the window is gone: another attempt cannot help
        }
    }
}

void runFocus(Accessibility& ax, const FocusJob& job) {
    ax.performAction(job.window, ax::raise);
    ax.setAttribute(job.window, ax::main, Value(true));
    ax.setAttribute(job.application, ax::frontmost, Value(true));
}

} // namespace vesk
