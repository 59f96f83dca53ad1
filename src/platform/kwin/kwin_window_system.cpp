// The seam over the script: writes go out as one batch, answers come from KWin's own events.
#include "platform/kwin/kwin_window_system.h"

#include "platform/formatted.h"
#include "platform/kwin/script_channel.h"

#include <cmath>
#include <fstream>
#include <system_error>

namespace vesk::kwin {

namespace {

using Clock = std::chrono::steady_clock;

// Frames may come back with fractions, so less than half a unit counts as equal: 100.4 matches
// 100, 100.5 does not.
bool near(double a, double b) {
    return std::abs(a - b) < 0.5;
}

bool at(const Rect& frame, Point origin) {
    return near(frame.x, origin.x) && near(frame.y, origin.y);
}

// Only what the placement asked for is compared: a pure move matches whatever size the window has,
// and a placement that neither moves nor resizes matches at once.
bool matches(const Rect& frame, const Placement& placement) {
    const Rect& target = placement.frame;
    const bool position = !placement.move || at(frame, target.origin());
    const bool size =
        !placement.resize || (near(frame.width, target.width) && near(frame.height, target.height));
    return position && size;
}

// Rounded to whole units for messages, as in "10, 20 800×600".
std::string describeFrame(const Rect& r) {
    return std::to_string(std::lround(r.x)) + ", " + std::to_string(std::lround(r.y)) + " " +
           std::to_string(std::lround(r.width)) + "×" + std::to_string(std::lround(r.height));
}

// Tells whether the window is still where its park put it. One that the user or KWin has since
// brought back fails this test and is left in peace.
bool hiddenAsMarked(const ScriptWindow& w, const ParkMark& mark) {
    return mark.style == ParkStyle::minimize ? w.states.minimized : at(w.frame, mark.hiddenAt);
}

} // namespace

std::optional<KWinOptions> KWinOptions::standard() {
    const std::filesystem::path marks = ParkMarks::standardPath();
    if (marks.empty()) {
        return std::nullopt;
    }
    // The script is written next to the marks file, so both share one directory.
    return KWinOptions{marks.parent_path() / "kwin-bridge.js", marks, ParkStyle::offScreen};
}

KWinWindowSystem::KWinWindowSystem(Dispatch& dispatch, KWinOptions options)
    : dispatch_(dispatch)
    , options_(std::move(options))
    , marks_(options_.marksFile) {}

KWinWindowSystem::~KWinWindowSystem() {
    // The channel's thread calls received(); it ends before the state it touches.
    channel_.reset();
}

// Writes the script out, opens the channel and blocks until the first report fills the window
// table. Only then can the saved marks be compared with real windows.
bool KWinWindowSystem::start(std::string& error) {
    std::error_code ignored;
    std::filesystem::create_directories(options_.scriptFile.parent_path(), ignored);
    {
        std::ofstream file(options_.scriptFile, std::ios::trunc);
        file << bridgeScript();
        if (!file.flush()) {
            error = "could not write the KWin script to " + options_.scriptFile.string();
            return false;
        }
    }
    // received() runs on the channel's thread and may do so before open() returns, so lock_ must
    // not be held here.
    channel_ = std::make_unique<ScriptChannel>([this](const std::string& json) { received(json); });
    if (!channel_->open(options_.scriptFile.string(), error)) {
        channel_.reset();
        return false;
    }
    std::unique_lock lock(lock_);
    // The wait lets go of lock_, which received() needs in order to deliver the report.
    if (!changed_.wait_until(lock, deadline(), [this] { return table_.described(); })) {
        error = "the KWin script did not report within " + formatted("%g", timeout_) + " s";
        return false;
    }
    started_ = true;
    // Windows a dead instance parked are still hidden: listed as parked, so that the next
    // placement brings them back and `unparkMarked` finds them.
    markMap_ = marks_.read();
    for (auto it = markMap_.begin(); it != markMap_.end();) {
        WindowRecord* record = table_.find(it->first);
        // The mark is stale: its window is closed or no longer hidden. Keeping it could later move
        // a window the user has placed.
        if (record == nullptr || !hiddenAsMarked(record->facts, it->second)) {
            it = markMap_.erase(it);
            continue;
        }
        record->parked = true;
        record->parkCorner = it->second.corner;
        record->hiddenAt = it->second.hiddenAt;
        record->parkStyle = it->second.style;
        ++it;
    }
    // Writes the list back without the stale marks.
    writeMarks();
    return true;
}

// Called on the channel's thread for each message. It is the one place here that feeds the
// script's events into the table, and it wakes the methods waiting for a state or an answer.
void KWinWindowSystem::received(const std::string& json) {
    std::vector<WindowEvent> out;
    {
        std::lock_guard lock(lock_);
        // Remembered before the events are applied, so that several desktop changes in one message
        // lead to at most one notice, and none if the desktop ends up the same.
        const std::string desktop = table_.currentDesktop();
        const bool described = table_.described();
        for (const ScriptEvent& event : decodeEvents(json)) {
            if (event.kind == ScriptEvent::Kind::ack) {
                // Acks of batches whose callers gave up come late: dropped.
                if (awaited_.contains(event.seq)) {
                    acks_[event.seq] = event.results;
                }
            } else {
                table_.apply(event, out);
            }
        }
        // Queued under the lock: the events of a write are on the main queue by the time its
        // transaction is answered.
        if (!out.empty()) {
            post(std::move(out));
        }
        // The first report only makes the desktop known, which is no change; hence the check that
        // the table was filled before.
        if (described && desktop != table_.currentDesktop()) {
            dispatch_.async(desktopObservers_.notifier());
        }
    }
    // Sent after the lock is released, so a woken waiter can take it at once. Each waiter tests
    // its own condition again, hence all are woken.
    changed_.notify_all();
}

// One queued task carries the whole list, which keeps the events of a message in order and
// together.
void KWinWindowSystem::post(std::vector<WindowEvent> out) {
    dispatch_.async([notify = eventObservers_.notifier(), out = std::move(out)] {
        for (const WindowEvent& event : out) {
            notify(event);
        }
    });
}

Clock::time_point KWinWindowSystem::deadline() const {
    return Clock::now() + std::chrono::microseconds(std::llround(timeout_ * 1e6));
}

// Says whether the windows can be worked with: the start got through and the script has described
// them. The argument has no effect.
bool KWinWindowSystem::isTrusted(bool) {
    std::lock_guard lock(lock_);
    return started_ && table_.described();
}

void KWinWindowSystem::setTimeout(double seconds) {
    std::lock_guard lock(lock_);
    timeout_ = seconds;
}

// Waits for the first description if there is none yet; absent when the time runs out.
std::optional<std::vector<WindowInfo>> KWinWindowSystem::windows() {
    std::unique_lock lock(lock_);
    if (!changed_.wait_until(lock, deadline(), [this] { return table_.described(); })) {
        return std::nullopt;
    }
    return table_.snapshot();
}

std::optional<WindowInfo> KWinWindowSystem::window(WindowNumber id) {
    std::lock_guard lock(lock_);
    const WindowRecord* record = table_.find(id);
    if (record == nullptr) {
        return std::nullopt;
    }
    return table_.describe(*record);
}

std::optional<WindowNumber> KWinWindowSystem::activeWindow() {
    std::lock_guard lock(lock_);
    return table_.active();
}

Subscription KWinWindowSystem::onEvent(std::function<void(const WindowEvent&)> handler) {
    return eventObservers_.add(std::move(handler));
}

Subscription KWinWindowSystem::onDesktopChanged(std::function<void()> handler) {
    return desktopObservers_.add(std::move(handler));
}

// Sends the operations as one batch and waits for its answer, whose results are in the order of
// the operations. The caller holds lock; the wait releases it meanwhile, so record pointers
// fetched before the call must be looked up again afterwards. Absent without a channel or when
// time runs out.
std::optional<std::vector<OpResult>> KWinWindowSystem::run(std::vector<ScriptOp> ops,
                                                           std::unique_lock<std::mutex>& lock,
                                                           Clock::time_point until) {
    if (!channel_) {
        return std::nullopt;
    }
    const std::uint64_t seq = nextSeq_++;
    // Entered before sending, as received() drops an answer nobody waits for.
    awaited_.insert(seq);
    channel_->send(encodeBatches({ScriptBatch{seq, std::move(ops)}}));
    const bool answered = changed_.wait_until(lock, until, [&] { return acks_.contains(seq); });
    // Withdrawn whether or not an answer came, so that a late one is dropped and does not pile up
    // in acks_.
    awaited_.erase(seq);
    if (!answered) {
        return std::nullopt;
    }
    // Takes the entry out of the map along with its results, leaving nothing behind for this
    // number.
    auto node = acks_.extract(seq);
    return std::move(node.mapped());
}

Point KWinWindowSystem::hiddenPoint(const Rect& frame) const {
    // Entirely outside every output, above and left of them all: nothing of it is drawn.
    Rect all;
    for (const ScriptScreen& screen : table_.screens()) {
        all = all.isEmpty() ? screen.frame : all.unionWith(screen.frame);
    }
    // With one output at 0, 0 and a window of 800×600 the point is -5800, -5600: the window's far
    // corner still lies 5000 units short of the outputs' edge.
    return {std::floor(all.minX() - frame.width - 5000),
            std::floor(all.minY() - frame.height - 5000)};
}

// Works in four steps: look up the windows and build one batch, mark the parks, send and wait
// until the table shows the outcome, then answer each request. It blocks the calling thread for no
// longer than the timeout, apart from file writes.
TransactionResult KWinWindowSystem::apply(const Transaction& transaction) {
    // One request that goes out to KWin. Slots and operations are appended in pairs, so slot i
    // belongs to operation i and to result i.
    struct Slot {
        enum class Kind { place, focus, park } kind;
        std::size_t index = 0;
        WindowNumber window = 0;
        Point hiddenAt;
        /// The frame before the park: where the mark sends it back.
        Rect returnFrame;
        bool sent = false;
        bool ok = false;
        /// A placement: the frame KWin said the window will take (its size limits applied).
        Placement expected;
        /// A park: how the record stood before it (given back when the park fails).
        WindowRecord before;
    };

    TransactionResult result;
    // Sized up front, so each answer lands at the index of its request even when others before it
    // were not sent.
    result.placements.resize(transaction.placements.size());
    result.parks.resize(transaction.parks.size());

    std::unique_lock lock(lock_);
    // One deadline covers both the wait for the answer and the wait for the windows to arrive, so
    // the two do not add up.
    const Clock::time_point until = deadline();
    const std::string late = "no answer within " + formatted("%g", timeout_) + " s";
    std::vector<Slot> slots;
    std::vector<ScriptOp> ops;
    auto gone = [](WindowNumber window) {
        return WriteResult{window, WriteOutcome::gone, std::nullopt, ParkMethod::corner,
                           "KWin has no such window"};
    };

    for (std::size_t i = 0; i < transaction.placements.size(); ++i) {
        const Placement& p = transaction.placements[i];
        const WindowRecord* record = table_.find(p.window);
        // Answered at once and left out of the batch; the other requests go on.
        if (record == nullptr) {
            result.placements[i] = gone(p.window);
            continue;
        }
        slots.push_back({Slot::Kind::place, i, p.window, {}, {}, true, false, p, {}});
        ops.push_back({ScriptOp::Kind::place,
                       record->facts.id,
                       p.frame,
                       p.move,
                       p.resize,
                       {},
                       options_.parkStyle});
    }
    if (transaction.focus) {
        const WindowRecord* record = table_.find(*transaction.focus);
        if (record == nullptr) {
            result.focus = gone(*transaction.focus);
        } else {
            slots.push_back(
                {Slot::Kind::focus, 0, *transaction.focus, {}, {}, true, false, {}, {}});
            ops.push_back(
                {ScriptOp::Kind::focus, record->facts.id, {}, true, true, {}, options_.parkStyle});
        }
    }
    for (std::size_t i = 0; i < transaction.parks.size(); ++i) {
        const Park& park = transaction.parks[i];
        const WindowRecord* record = table_.find(park.window);
        if (record == nullptr) {
            result.parks[i] = gone(park.window);
            continue;
        }
        // The return frame starts as the present one, which is right for a window that is not
        // parked yet.
        Slot slot{Slot::Kind::park, i, park.window, {}, record->facts.frame, true, false, {}, {}};
        // A window parked already keeps the frame it had before its first park.
        if (auto mark = markMap_.find(record->facts.id); record->parked && mark != markMap_.end()) {
            slot.returnFrame = mark->second.frame;
        }
        // A window hidden in the same way already keeps its point. Otherwise a new one is worked
        // out from its present frame.
        slot.hiddenAt = record->parked && record->parkStyle == options_.parkStyle
                            ? record->hiddenAt
                            : hiddenPoint(record->facts.frame);
        slots.push_back(slot);
        ops.push_back({ScriptOp::Kind::park,
                       record->facts.id,
                       {},
                       true,
                       true,
                       slot.hiddenAt,
                       options_.parkStyle});
    }
    // Nothing to send, so KWin is not asked; requests for unknown windows have their answers
    // already.
    if (ops.empty()) {
        return result;
    }
    // Parked and marked before the park goes out. KWin moves the window off every output
    // before the answer comes: a snapshot taken meanwhile would leave it out, and the deck
    // would lose its card. An instance killed in between would leave it hidden with nothing
    // to find it by. A failed park gives the record back; its mark is harmless, since a
    // window not where its mark hides it is never moved by it.
    bool marking = false;
    for (Slot& slot : slots) {
        if (slot.kind == Slot::Kind::park) {
            WindowRecord* record = table_.find(slot.window);
            // A copy, because the record is overwritten in the next lines and the old values are
            // needed if the park fails.
            slot.before = *record;
            const Point corner = transaction.parks[slot.index].corner;
            record->parked = true;
            record->parkCorner = corner;
            record->hiddenAt = slot.hiddenAt;
            record->parkStyle = options_.parkStyle;
            // Set for the time between sending and answering; the answer loop clears it whatever
            // the outcome.
            record->parking = true;
            markMap_[record->facts.id] =
                ParkMark{slot.returnFrame, slot.hiddenAt, options_.parkStyle, corner};
            marking = true;
        }
    }
    if (marking) {
        // On disk before the batch is sent, so even a process killed right after sending leaves a
        // way back.
        writeMarks();
    }

    auto acks = run(std::move(ops), lock, until);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        // False without an answer, when the answer has fewer results than operations, or when the
        // script reported failure for this one.
        slot.ok = acks && i < acks->size() && (*acks)[i].ok;
        if (slot.kind == Slot::Kind::place) {
            slot.expected = transaction.placements[slot.index];
            if (slot.ok && (*acks)[i].expected) {
                // The script may name a frame other than the one asked. Waiting for the asked one
                // would then use up the whole timeout although the window has settled.
                slot.expected.frame = *(*acks)[i].expected;
            }
        }
    }
    // Tests one slot against the table as it is now. It looks the record up each time, since the
    // table changes while the wait has the lock released.
    auto confirmed = [&](const Slot& slot) {
        const WindowRecord* record = table_.find(slot.window);
        if (record == nullptr) {
            // A closed window can no longer arrive, so it must not hold up the others; the answer
            // loop reports it as gone.
            return true;
        }
        switch (slot.kind) {
        case Slot::Kind::place:
            return matches(record->facts.frame, slot.expected);
        case Slot::Kind::focus:
            return table_.active() == slot.window;
        case Slot::Kind::park:
            return options_.parkStyle == ParkStyle::minimize
                       ? record->facts.states.minimized
                       : at(record->facts.frame, slot.hiddenAt);
        }
        return true;
    };
    // An answer only says that the script made the change; the table follows with KWin's events.
    // Failed slots are skipped, as nothing will come for them.
    if (acks) {
        changed_.wait_until(lock, until, [&] {
            for (const Slot& slot : slots) {
                if (slot.ok && !confirmed(slot)) {
                    return false;
                }
            }
            return true;
        });
    }

    bool marksChanged = false;
    for (const Slot& slot : slots) {
        // Looked up afresh: the window may have closed during the waits.
        WindowRecord* record = table_.find(slot.window);
        WriteResult answer{slot.window, WriteOutcome::done, std::nullopt, ParkMethod::corner, {}};
        if (slot.kind == Slot::Kind::park && record != nullptr) {
            record->parking = false;
        }
        if (slot.kind == Slot::Kind::park && record != nullptr &&
            !(acks && slot.ok && confirmed(slot))) {
            // Only the park fields go back. The facts in the record stay, since they may have been
            // updated by events while this call waited.
            record->parked = slot.before.parked;
            record->parkCorner = slot.before.parkCorner;
            record->hiddenAt = slot.before.hiddenAt;
            record->parkStyle = slot.before.parkStyle;
        }
        // The order matters: no answer at all is tested first, then failed or closed windows, then
        // those that did not arrive. The last two branches can therefore rely on a live record and
        // a confirmed state.
        if (!acks) {
            answer.outcome = WriteOutcome::noAnswer;
            answer.reason = late;
        } else if (!slot.ok || record == nullptr) {
            answer = gone(slot.window);
        } else if (!confirmed(slot)) {
            const bool placing = slot.kind == Slot::Kind::place;
            // A frame that changed but not to the one asked: the application kept its own
            // size (or KWin its rules); a frame that never changed: no answer.
            answer.outcome = placing && record->frameChanges > 0 ? WriteOutcome::refused
                                                                 : WriteOutcome::noAnswer;
            answer.reason = slot.kind == Slot::Kind::focus
                                ? "not activated within " + formatted("%g", timeout_) + " s"
                                : "kept at " + describeFrame(record->facts.frame);
            if (placing) {
                answer.frame = record->facts.frame;
            }
        } else if (slot.kind == Slot::Kind::place) {
            answer.frame = record->facts.frame;
            // Compared with the request this time, not with the expected frame. A window asked to
            // be 500 wide whose limit is 800 has arrived at 800, which ended the wait, but counts
            // as refused and its real frame is returned.
            if (!matches(record->facts.frame, transaction.placements[slot.index])) {
                // Placed, but held to the size its limits allow.
                answer.outcome = WriteOutcome::refused;
                answer.reason =
                    "the application keeps its size at " + describeFrame(record->facts.frame);
            }
            // The window is back in view, so its mark must go; otherwise a later start might take
            // it for parked.
            if (markMap_.erase(record->facts.id) > 0) {
                marksChanged = true;
            }
            record->parked = false;
        } else if (slot.kind == Slot::Kind::park) {
            const Park& park = transaction.parks[slot.index];
            record->parked = true;
            record->parkCorner = park.corner;
            record->hiddenAt = slot.hiddenAt;
            record->parkStyle = options_.parkStyle;
            // Written again after the wait, in case the entry changed while the lock was released.
            markMap_[record->facts.id] =
                ParkMark{slot.returnFrame, slot.hiddenAt, options_.parkStyle, park.corner};
            marksChanged = true;
            // Reports the corner the caller asked for, with the window's real size. The point
            // where it is really hidden stays internal.
            answer.frame = Rect(park.corner, record->facts.frame.size());
            answer.method = options_.parkStyle == ParkStyle::minimize ? ParkMethod::iconified
                                                                      : ParkMethod::corner;
        }
        switch (slot.kind) {
        case Slot::Kind::place:
            result.placements[slot.index] = answer;
            break;
        case Slot::Kind::focus:
            result.focus = answer;
            break;
        case Slot::Kind::park:
            result.parks[slot.index] = answer;
            break;
        }
    }
    // One write for the whole transaction, after the last slot.
    if (marksChanged) {
        writeMarks();
    }
    return result;
}

// Places one of the program's own windows as an overlay: it has to reach its frame and be kept
// above others. Neither marks nor park state are touched.
WriteResult KWinWindowSystem::placeOwnWindow(WindowNumber window, const Rect& frame) {
    std::unique_lock lock(lock_);
    const WindowRecord* record = table_.find(window);
    if (record == nullptr) {
        return {window, WriteOutcome::gone, std::nullopt, ParkMethod::corner,
                "KWin has no such window"};
    }
    const std::string id = record->facts.id;
    ScriptOp op;
    op.kind = ScriptOp::Kind::overlay;
    op.id = id;
    op.frame = frame;
    const Clock::time_point until = deadline();
    auto acks = run({op}, lock, until);
    if (!acks) {
        return {window, WriteOutcome::noAnswer, std::nullopt, ParkMethod::corner,
                "no answer within " + formatted("%g", timeout_) + " s"};
    }
    if (acks->empty() || !acks->front().ok) {
        return {window, WriteOutcome::gone, std::nullopt, ParkMethod::corner,
                "KWin has no such window"};
    }
    // Without a frame in the result, the requested one is what to wait for.
    const Placement expected{window, acks->front().expected.value_or(frame)};
    auto current = [&] { return table_.find(window); };
    changed_.wait_until(lock, until, [&] {
        const WindowRecord* r = current();
        // Both conditions are needed, because frame and stacking can be reported by separate
        // events. A closed window ends the wait early.
        return r == nullptr || (matches(r->facts.frame, expected) && r->facts.above);
    });
    const WindowRecord* r = current();
    if (r == nullptr) {
        return {window, WriteOutcome::gone, std::nullopt, ParkMethod::corner, "the window closed"};
    }
    // The frame as it stands decides, whether the wait succeeded or ran out. One that matches the
    // expected frame but not the requested one is refused.
    const bool exact = matches(r->facts.frame, Placement{window, frame});
    return {window, exact ? WriteOutcome::done : WriteOutcome::refused, r->facts.frame,
            ParkMethod::corner, exact ? "" : "kept at " + describeFrame(r->facts.frame)};
}

// For a window just opened: its number is known only once KWin reports it. Process and exact title
// must both match; absent when no such window shows up in time.
std::optional<WindowNumber> KWinWindowSystem::waitForWindow(ProcessId pid,
                                                            const std::string& title) {
    std::unique_lock lock(lock_);
    std::optional<WindowNumber> found;
    changed_.wait_until(lock, deadline(), [&] {
        // The condition is tested before the first wait, so a window already in the table is found
        // at once.
        for (const auto& [number, record] : table_.records()) {
            if (record.facts.pid == pid && record.facts.title == title) {
                found = number;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Asks KWin anew on each call and blocks until the answer, so it costs a round trip. The point is
// in KWin's top-left coordinates.
std::optional<Point> KWinWindowSystem::pointer() {
    std::unique_lock lock(lock_);
    ScriptOp op;
    op.kind = ScriptOp::Kind::pointer;
    auto acks = run({op}, lock, deadline());
    if (!acks || acks->empty()) {
        return std::nullopt;
    }
    return acks->front().pointer;
}

std::vector<WindowInfo> KWinWindowSystem::allWindows() {
    std::lock_guard lock(lock_);
    std::vector<WindowInfo> result;
    for (const auto& [number, record] : table_.records()) {
        result.push_back(table_.describe(record));
    }
    return result;
}

// Returns a copy of the raw facts, which stays valid after the lock is released and the table
// moves on.
std::optional<ScriptWindow> KWinWindowSystem::kwinFacts(WindowNumber window) {
    std::lock_guard lock(lock_);
    const WindowRecord* record = table_.find(window);
    if (record == nullptr) {
        return std::nullopt;
    }
    return record->facts;
}

void KWinWindowSystem::flush() {
    std::unique_lock lock(lock_);
    // The operation serves only to get an answer. Events received before that answer have been
    // applied and queued on the main queue by the time this returns; a timeout is not reported.
    run({ScriptOp{}}, lock, deadline());
}

// Called with lock_ held, as it reads markMap_. An empty path turns the saving off.
void KWinWindowSystem::writeMarks() {
    if (!options_.marksFile.empty()) {
        marks_.write(markMap_);
    }
}

// Joins the marks on disk with those in memory, moves back the windows still hidden, waits until
// they arrive, and forgets the marks. The result counts the windows that really reached their old
// frame.
int KWinWindowSystem::unparkMarked() {
    std::unique_lock lock(lock_);
    ParkMarkMap marks = marks_.read();
    for (const auto& [id, mark] : markMap_) {
        // Adds only windows the file does not name; where both know one, the mark from the file is
        // used.
        marks.try_emplace(id, mark);
    }
    std::vector<ScriptOp> ops;
    std::vector<std::pair<std::string, Rect>> back;
    for (const auto& [id, mark] : marks) {
        const WindowRecord* record = table_.find(id);
        // A window that is closed, or that someone has already brought back, is passed over.
        if (record != nullptr && hiddenAsMarked(record->facts, mark)) {
            // Carries the mark's own style, not the present option, since the window must be
            // brought back from the way it was hidden.
            ops.push_back({ScriptOp::Kind::place, id, mark.frame, true, true, {}, mark.style});
            back.emplace_back(id, mark.frame);
        }
    }
    const Clock::time_point until = deadline();
    if (!ops.empty() && run(std::move(ops), lock, until)) {
        changed_.wait_until(lock, until, [&] {
            for (const auto& [id, frame] : back) {
                WindowRecord* record = table_.find(id);
                // Number 0 is a filler: matches() looks at the frame and the move and resize flags
                // only. Closed windows do not hold up the wait.
                if (record != nullptr && !matches(record->facts.frame, Placement{0, frame})) {
                    return false;
                }
            }
            return true;
        });
    }
    int count = 0;
    for (const auto& [id, frame] : back) {
        if (WindowRecord* record = table_.find(id)) {
            record->parked = false;
            // Judged by the frame and not by the answer: of three windows moved, one still
            // elsewhere at the deadline gives 2.
            count += matches(record->facts.frame, Placement{0, frame}) ? 1 : 0;
        }
    }
    markMap_.clear();
    writeMarks();
    return count;
}

std::vector<ScriptScreen> KWinWindowSystem::screens() {
    std::lock_guard lock(lock_);
    return table_.screens();
}

std::string KWinWindowSystem::currentDesktop() {
    std::lock_guard lock(lock_);
    return table_.currentDesktop();
}

std::vector<std::string> KWinWindowSystem::desktops() {
    std::lock_guard lock(lock_);
    return table_.desktops();
}

SpaceId KWinSpaces::numberFor(const std::string& desktop) {
    // Numbers start at 1 in the order desktops are first seen. The size is taken before the entry
    // goes in, so the third new desktop gets 3, while a known one keeps its number.
    auto [it, added] = numbers_.try_emplace(desktop, numbers_.size() + 1);
    return it->second;
}

SpaceId KWinSpaces::activeSpace() {
    // Numbers the whole list first. Otherwise the current desktop would be numbered ahead of those
    // listed before it, and the numbers would depend on where the user was at the first call.
    for (const std::string& desktop : windows_.desktops()) {
        numberFor(desktop);
    }
    return numberFor(windows_.currentDesktop());
}

std::optional<std::vector<DisplaySpaces>> KWinSpaces::displays() {
    // Before a successful start there is nothing reliable to report, which differs from an empty
    // list of displays.
    if (!windows_.isTrusted(false)) {
        return std::nullopt;
    }
    const SpaceId current = activeSpace();
    std::vector<SpaceId> all;
    for (const std::string& desktop : windows_.desktops()) {
        all.push_back(numberFor(desktop));
    }
    std::vector<DisplaySpaces> result;
    const auto screens = windows_.screens();
    for (std::uint32_t i = 0; i < screens.size(); ++i) {
        // Each output gets the same current desktop and the same list, because the table holds one
        // current desktop for the whole session.
        result.push_back({*displayId(i), current, all});
    }
    return result;
}

std::optional<std::string> KWinSpaces::displayId(std::uint32_t displayNumber) {
    const auto screens = windows_.screens();
    if (displayNumber >= screens.size()) {
        return std::nullopt;
    }
    const std::string& name = screens[displayNumber].name;
    // An output without a name is called after its position, as in "screen-1" for the second one.
    return name.empty() ? "screen-" + std::to_string(displayNumber) : name;
}

} // namespace vesk::kwin
