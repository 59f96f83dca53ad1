// The write side on the main thread: turning place, park and focus into batches for the writer,
// reading a window's frame and waiting for the writer.
#include "platform/formatted.h"
#include "windowsystem/placement_geometry.h"
#include "windowsystem/screen_geometry.h"
#include "windowsystem/window_server.h"
#include "windowsystem/write_jobs.h"

#include <algorithm>

namespace vesk {

namespace {

bool placed(const Writes& writes, WindowNumber window) {
    return std::any_of(writes.placements.begin(), writes.placements.end(),
                       [&](const PlacementJob& job) { return job.placement.window == window; });
}

bool parked(const Writes& writes, WindowNumber window) {
    return std::any_of(writes.parks.begin(), writes.parks.end(),
                       [&](const Park& park) { return park.window == window; });
}

} // namespace

void WindowServer::place(WindowNumber window, const Rect& frame, std::optional<Rect> previous,
                         PlaceOptions options) {
    if (!owners_.contains(window)) {
        return;
    }
    WindowSystem& windows = platform_.windowSystem;
    if (options.latestOnly) {
        // No job is queued while one of this round is pending: that job looks again after each
        // write and picks up the new frame.
        if (auto round = latest_->store(window, LivePlacement{frame, options.centered})) {
            queue([&windows, latest = latest_, window, round = *round] {
                runDrain(windows, *latest, window, round);
            });
        }
        return;
    }
    latest_->nextRound(window);
    PlacementJob job{Placement{window, frame, true, true}, options.centered};
    if (previous) {
        job.placement.move = previous->origin() != frame.origin();
        job.placement.resize = previous->size() != frame.size();
    }
    const bool held = holds_ > 0;
    write([&](Writes& writes) {
        if (held) {
            // The window is placed after it was parked: it is no longer parked; placed twice,
            // it takes the newer frame.
            std::erase_if(writes.parks, [&](const Park& park) { return park.window == window; });
            auto same = std::find_if(
                writes.placements.begin(), writes.placements.end(),
                [&](const PlacementJob& other) { return other.placement.window == window; });
            if (same != writes.placements.end()) {
                *same = job;
                return true;
            }
        } else if (writes.focus || !writes.parks.empty() || placed(writes, window)) {
            // Outside a hold a write keeps its order: a window placed twice is placed twice,
            // and nothing overtakes a focus or a park asked for before it.
            return false;
        }
        writes.placements.push_back(job);
        return true;
    });
}

void WindowServer::park(WindowNumber window) {
    if (!owners_.contains(window)) {
        platform_.log.log(logSubsystem, logcategory::windows, LogLevel::error,
                          formatted("park %u: unknown window", window));
        return;
    }
    latest_->nextRound(window);
    const std::vector<Screen> screens = parkScreens();
    const double top = primaryTop(screens);
    const std::vector<Rect> others = otherScreenFrames(screens, top);
    // With no other screen both corners score nothing and the first wins whatever the size.
    Size size = unknownParkSize;
    if (!others.empty()) {
        if (auto known = knownFrame(window)) {
            size = known->size();
        }
    }
    const Park job{window, parkTarget(flipRect(display.frame, top), others, size)};
    write([&](Writes& writes) {
        if (!parked(writes, window)) {
            writes.parks.push_back(job);
        }
        return true;
    });
}

void WindowServer::focus(WindowNumber window) {
    if (!owners_.contains(window)) {
        return;
    }
    const bool held = holds_ > 0;
    write([&](Writes& writes) {
        if (!held && (writes.focus || !writes.parks.empty())) {
            return false;
        }
        writes.focus = window;
        return true;
    });
}

std::optional<Rect> WindowServer::frame(WindowNumber window) const {
    return owners_.contains(window) ? knownFrame(window) : std::nullopt;
}

std::optional<Rect> WindowServer::knownFrame(WindowNumber window) const {
    auto info = platform_.windowSystem.window(window);
    if (!info || !isFinite(info->frame)) {
        return std::nullopt;
    }
    return info->frame;
}

void WindowServer::write(const std::function<bool(Writes&)>& change) {
    if (open_ && open_->join(change)) {
        return; // the job queued for the batch has not started yet
    }
    open_ = std::make_shared<WriteBatch>();
    open_->join(change);
    WindowSystem& windows = platform_.windowSystem;
    Log& log = platform_.log;
    SerialQueue& writer = *writer_;
    post([&windows, &log, &writer, batch = open_] {
        runWrites(windows, log, writer, batch->take());
    });
}

void WindowServer::closeBatch() {
    open_.reset();
}

void WindowServer::queue(std::function<void()> job) {
    // Writes asked for after this job must not overtake it in the batch before it.
    closeBatch();
    post(std::move(job));
}

void WindowServer::flush() {
    closeBatch();
    release();
    WindowSystem& windows = platform_.windowSystem;
    writer_->sync([&windows] { windows.flush(); });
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
    if (server_.holds_++ == 0) {
        // The writes of the hold make a batch of their own.
        server_.closeBatch();
    }
}

WindowServer::WriteHold::~WriteHold() {
    if (--server_.holds_ == 0) {
        server_.heldScreens_.reset();
        server_.closeBatch();
        server_.release();
    }
}

} // namespace vesk
