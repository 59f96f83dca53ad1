// Transactions on the writer queue: a batch with its re-centring and park retries, the live
// drain.
#include "windowsystem/write_jobs.h"

#include "platform/formatted.h"
#include "windowsystem/placement_geometry.h"

namespace vesk {

namespace {

/// The answer for the i-th write of answers; a window system that answered fewer writes than
/// it was asked did not answer the rest.
WriteResult answerAt(const std::vector<WriteResult>& answers, std::size_t i, WindowNumber window) {
    // Answers are paired with writes by position alone. With two answers for three writes, i = 0
    // and 1 return their entries and i = 2 falls through to the result built below, which carries
    // the window so that the caller can still tell whose write it was.
    if (i < answers.size()) {
        return answers[i];
    }
    WriteResult missing;
    missing.window = window;
    missing.outcome = WriteOutcome::noAnswer;
    return missing;
}

const char* outcomeName(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::done:
        return "done";
    case WriteOutcome::refused:
        return "refused";
    case WriteOutcome::gone:
        return "gone";
    case WriteOutcome::noAnswer:
        return "no answer";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn here when an outcome is added.
    return "";
}

/// Where a window placed at target and confirmed at `confirmed` goes to be centred on target;
/// absent when it stays.
std::optional<Placement> recentring(const Placement& asked, const WriteResult& answer) {
    // Only a confirmed, finite frame gives a size to centre with; a NaN or infinite one would
    // spread into the second placement.
    if (answer.outcome != WriteOutcome::done || !answer.frame || !isFinite(*answer.frame)) {
        return std::nullopt;
    }
    const Size actual = answer.frame->size();
    auto origin = recenteredOrigin(asked.frame, actual);
    if (!origin) {
        return std::nullopt;
    }
    // The confirmed size goes in, not the asked one, and the flags ask for a move alone, so the
    // window is not pressed again for a size it did not take.
    return Placement{asked.window, Rect(*origin, actual), true, false};
}

// The answers passed in belong to the transaction runWrites has already applied and count as
// attempt 0, so the loop judges first and applies later. With parkAttempts at 3, a park refused
// each time is logged as attempts 0, 1 and 2 and sent three times in all, twice from here.
void retryParks(WindowSystem& windows, Log& log, SerialQueue& writer, std::vector<Park> parks,
                std::vector<WriteResult> answers) {
    for (long attempt = 0; !parks.empty(); ++attempt) {
        std::vector<Park> failed;
        for (std::size_t i = 0; i < parks.size(); ++i) {
            const WriteResult answer = answerAt(answers, i, parks[i].window);
            if (answer.outcome == WriteOutcome::done) {
                continue;
            }
            const std::string reason =
                answer.reason.empty() ? outcomeName(answer.outcome) : answer.reason;
            log.log(logSubsystem, logcategory::windows, LogLevel::error,
                    formatted("park %u attempt %ld: %s", parks[i].window, attempt, reason.c_str()));
            if (answer.outcome != WriteOutcome::gone) {
                failed.push_back(parks[i]); // a window that is gone is not tried again
            }
        }
        // attempt + 1 is the number of tries made so far; at attempt 2 it is 3, and the loop ends
        // without a further pause.
        if (failed.empty() || attempt + 1 >= parkAttempts) {
            return;
        }
        writer.sleep(parkRetryDelay);
        // Parks and answers are replaced together, so that index i still pairs them: if only
        // parks[1] failed, it is now parks[0] and its new answer is answers[0].
        parks = std::move(failed);
        Transaction again;
        again.parks = parks;
        answers = windows.apply(again).parks;
    }
}

} // namespace

void runWrites(WindowSystem& windows, Log& log, SerialQueue& writer, Writes writes) {
    Transaction transaction;
    std::vector<bool> centered;
    for (const PlacementJob& job : writes.placements) {
        // A placement that changes nothing is not sent.
        if (job.placement.move || job.placement.resize) {
            transaction.placements.push_back(job.placement);
            // Pushed in step with the placement, so centered[i] belongs to
            // transaction.placements[i] even when jobs were skipped. A move alone is never
            // re-centred, as it asked for no size.
            centered.push_back(job.centered && job.placement.resize);
        }
    }
    transaction.focus = writes.focus;
    transaction.parks = std::move(writes.parks);
    if (transaction.placements.empty() && !transaction.focus && transaction.parks.empty()) {
        return;
    }
    TransactionResult result = windows.apply(transaction);

    Transaction recentre;
    for (std::size_t i = 0; i < transaction.placements.size(); ++i) {
        const Placement& asked = transaction.placements[i];
        if (!centered[i]) {
            continue;
        }
        if (auto again = recentring(asked, answerAt(result.placements, i, asked.window))) {
            recentre.placements.push_back(*again);
        }
    }
    if (!recentre.placements.empty()) {
        windows.apply(recentre);
    }
    // Comes last because it may pause the writer; the re-centring has gone out by then.
    retryParks(windows, log, writer, std::move(transaction.parks), std::move(result.parks));
}

void runDrain(WindowSystem& windows, LatestFrames& latest, WindowNumber window,
              LatestFrames::Round round) {
    // Asking again after each write lets a frame that arrived meanwhile be written by this same
    // job.
    while (auto pending = latest.take(window, round)) {
        Transaction transaction;
        transaction.placements.push_back(Placement{window, pending->frame, true, true});
        const TransactionResult result = windows.apply(transaction);
        if (!pending->centered) {
            continue;
        }
        if (auto again = recentring(transaction.placements.front(),
                                    answerAt(result.placements, 0, window))) {
            Transaction recentre;
            recentre.placements.push_back(*again);
            windows.apply(recentre);
        }
    }
}

} // namespace vesk
