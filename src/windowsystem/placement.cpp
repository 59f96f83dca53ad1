// The write side on the main thread: turning place, park and focus into writer jobs, reading a
// window's frame and waiting for the writer.
#include "platform/formatted.h"
#include "windowsystem/ax_reads.h"
#include "windowsystem/job_batch.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"
#include "windowsystem/write_jobs.h"

namespace vesk {

void WindowServer::place(WindowNumber window, const Rect& frame, std::optional<Rect> previous,
                         bool centered, bool latestOnly) {
    auto found = elements_.find(window);
    if (found == elements_.end()) {
        return;
    }
    const Element element = found->second;
    Accessibility& ax = platform_.accessibility;
    if (latestOnly) {
        // No job is queued while one of this round is pending: that job looks again after each
        // write and picks up the new frame.
        if (auto round = latest_->store(window, LivePlacement{frame, centered})) {
            queue([&ax, latest = latest_, window, round = *round, element] {
                runDrain(ax, *latest, window, round, element);
            });
        }
        return;
    }
    latest_->nextRound(window);
    PlacementJob job{window, element, frame, true, true, centered};
    if (previous) {
        job.move = previous->origin() != frame.origin();
        job.resize = previous->size() != frame.size();
    }
    openParks_.reset();
    // A window placed twice is placed twice in order: the second placement waits for a batch
    // of its own.
    if (openPlacements_ && !batchedPlacements_.contains(window) && openPlacements_->add(job)) {
        batchedPlacements_.insert(window);
        return; // the job queued for the placements just before this one has not started yet
    }
    openPlacements_ = std::make_shared<JobBatch<PlacementJob>>();
    openPlacements_->add(job);
    batchedPlacements_ = {window};
    post([&ax, batch = openPlacements_] { runPlacements(ax, batch->take()); });
}

void WindowServer::park(WindowNumber window) {
    auto found = elements_.find(window);
    if (found == elements_.end()) {
        platform_.log.log(logSubsystem, logcategory::windows, LogLevel::error,
                          formatted("park %u: no AX element", window));
        return;
    }
    latest_->nextRound(window);
    const std::vector<Screen> screens = parkScreens();
    const double top = primaryTop(screens);
    ParkJob job{window, found->second, flipRect(display.frame, top),
                otherScreenFrames(screens, top)};
    openPlacements_.reset();
    if (openParks_ && openParks_->add(job)) {
        return; // the job queued for the parks just before this one has not started yet
    }
    openParks_ = std::make_shared<JobBatch<ParkJob>>();
    openParks_->add(std::move(job));
    Accessibility& ax = platform_.accessibility;
    Log& log = platform_.log;
    SerialQueue& writer = *writer_;
    post([&ax, &log, &writer, batch = openParks_] { runParks(ax, log, writer, batch->take()); });
}

void WindowServer::focus(WindowNumber window) {
    auto element = elements_.find(window);
    auto owner = owners_.find(window);
    if (element == elements_.end() || owner == owners_.end()) {
        return;
    }
    Accessibility& ax = platform_.accessibility;
    FocusJob job{element->second, ax.application(owner->second)};
    queue([&ax, job] { runFocus(ax, job); });
}

std::optional<Rect> WindowServer::frame(WindowNumber window) const {
    auto element = elements_.find(window);
    if (element == elements_.end()) {
        return std::nullopt;
    }
    return readFrame(platform_.accessibility, element->second);
}

void WindowServer::closeBatches() {
    openParks_.reset();
    openPlacements_.reset();
}

void WindowServer::queue(std::function<void()> job) {
    // Writes asked for after this job must not overtake it in the batch before it.
    closeBatches();
    post(std::move(job));
}

void WindowServer::flush() {
    closeBatches();
    release();
    writer_->sync([] {});
}

void WindowServer::post(std::function<void()> job) {
    if (holds_ > 0) {
        held_.push_back(std::move(job));
    } else {
        writer_->async(std::move(job));
    }
}

void WindowServer::release() {
    std::vector<std::function<void()>> jobs = std::move(held_);
    held_.clear();
    for (auto& job : jobs) {
        writer_->async(std::move(job));
    }
}

std::vector<Screen> WindowServer::parkScreens() {
    if (holds_ == 0) {
        return platform_.screens.screens();
    }
    if (!heldScreens_) {
        heldScreens_ = platform_.screens.screens();
    }
    return *heldScreens_;
}

WindowServer::WriteHold::WriteHold(WindowServer& server)
    : server_(server) {
    ++server_.holds_;
}

WindowServer::WriteHold::~WriteHold() {
    if (--server_.holds_ == 0) {
        server_.heldScreens_.reset();
        server_.release();
    }
}

} // namespace vesk
