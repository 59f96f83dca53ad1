// The records of KWin's windows and the seam's view of them.
#include "platform/kwin/window_table.h"

#include <algorithm>

namespace vesk::kwin {

namespace {

using Kind = WindowEvent::Kind;

// Keeps one record per window, keyed by a number, and turns the script's events into the seam's
// window events. An event enters through apply, which updates the records and appends to `out`
// whatever the seam should hear of; a frame event goes on through frameChanged. Events about a
// single window other than its arrival are dropped when no record matches the id. snapshot reads
// the records back, filtered by desktop and sorted, and describe hides the effects of a park from
// the result.
bool onDesktop(const ScriptWindow& w, const std::string& desktop) {
    // A window that lists no desktops counts as being on all of them, and while no current desktop
    // is set nothing is filtered out.
    return w.desktops.empty() || desktop.empty() ||
           std::find(w.desktops.begin(), w.desktops.end(), desktop) != w.desktops.end();
}

} // namespace

WindowNumber WindowTable::numberFor(const std::string& id) {
    // next_ is used up only when the id is new, so the first id gets 1, the second 2, and a
    // repeated id gets its old number back. Numbers start at 1, which leaves 0 to mark an unfilled
    // record in apply.
    auto [it, added] = numbers_.try_emplace(id, next_);
    if (added) {
        ++next_;
    }
    return it->second;
}

WindowRecord* WindowTable::find(WindowNumber number) {
    auto it = records_.find(number);
    return it == records_.end() ? nullptr : &it->second;
}

const WindowRecord* WindowTable::find(WindowNumber number) const {
    auto it = records_.find(number);
    return it == records_.end() ? nullptr : &it->second;
}

WindowRecord* WindowTable::find(const std::string& id) {
    auto it = numbers_.find(id);
    // An id keeps its number after its window is removed, so this second lookup can still come
    // back null.
    return it == numbers_.end() ? nullptr : find(it->second);
}

void WindowTable::frameChanged(WindowRecord& record, const Rect& frame,
                               std::vector<WindowEvent>& out) {
    // Copied before the overwrite, because both comparisons below need the old frame. Going from
    // 800x600 at (0,0) to 800x500 at (10,0) reports moved, then resized; an unchanged frame
    // reports neither but is still counted.
    const Rect old = record.facts.frame;
    record.facts.frame = frame;
    ++record.frameChanges;
    // Moved away from where its park hid it (by the user, or KWin pulling it back on screen):
    // no longer parked.
    if (record.parked && !record.parking && record.parkStyle == ParkStyle::offScreen &&
        frame.origin() != record.hiddenAt) {
        record.parked = false;
    }
    if (old.origin() != frame.origin()) {
        out.push_back({Kind::moved, record.number, record.facts.pid});
    }
    if (old.size() != frame.size()) {
        out.push_back({Kind::resized, record.number, record.facts.pid});
    }
}

void WindowTable::apply(const ScriptEvent& event, std::vector<WindowEvent>& out) {
    using Script = ScriptEvent::Kind;
    if (event.kind == Script::hello) {
        // Built beside records_, so that find still sees the old records inside the loop and the
        // closed windows can be worked out afterwards.
        std::map<WindowNumber, WindowRecord> fresh;
        for (const ScriptWindow& w : event.windows) {
            const WindowNumber number = numberFor(w.id);
            WindowRecord record;
            if (const WindowRecord* old = find(number)) {
                // Copying the old record carries over its park state and frame count; only the
                // facts are replaced below. On the first hello described_ is still false, so the
                // windows it lists are not reported as appeared.
                record = *old;
            } else if (described_) {
                out.push_back({Kind::appeared, number, w.pid});
            }
            record.number = number;
            record.facts = w;
            if (record.parked && record.parkStyle == ParkStyle::offScreen &&
                w.frame.origin() != record.hiddenAt) {
                record.parked = false;
            }
            fresh[number] = std::move(record);
        }
        for (const auto& [number, record] : records_) {
            if (!fresh.contains(number)) {
                out.push_back({Kind::closed, number, record.facts.pid});
            }
        }
        // Must come before the lookup of the active window, which searches records_.
        records_ = std::move(fresh);
        active_.reset();
        activeId_ = event.active.value_or("");
        if (event.active) {
            if (const WindowRecord* r = find(*event.active)) {
                active_ = r->number;
            }
        }
        screens_ = event.screens;
        desktop_ = event.desktop;
        desktops_ = event.allDesktops;
        described_ = true;
        return;
    }
    if (event.kind == Script::screens) {
        if (screens_ != event.screens) {
            screens_ = event.screens;
            out.push_back({Kind::screensChanged, 0, 0});
        }
        return;
    }
    if (event.kind == Script::desktop) {
        desktop_ = event.desktop;
        desktops_ = event.allDesktops;
        return;
    }
    if (event.kind == Script::activated) {
        // When the id has no record yet, active_ stays empty and nothing is reported; activeId_
        // keeps the id until the added event brings the window.
        const WindowRecord* r = event.active ? find(*event.active) : nullptr;
        active_.reset();
        activeId_ = event.active.value_or("");
        if (r != nullptr) {
            active_ = r->number;
            out.push_back({Kind::activated, r->number, r->facts.pid});
        }
        return;
    }
    if (event.kind == Script::added) {
        const WindowNumber number = numberFor(event.window.id);
        // The subscript creates a default record with number 0 when there is none, which is how
        // the next line tells a new window from one added again. For a known window only the facts
        // are replaced, and no second appeared goes out.
        WindowRecord& record = records_[number];
        const bool known = record.number != 0;
        record.number = number;
        record.facts = event.window;
        if (!known) {
            out.push_back({Kind::appeared, number, record.facts.pid});
        }
        // Completes an activation that came before its window: activated for an unknown id, then
        // added for it, yields appeared followed by activated. The last test keeps an already
        // active window from being reported twice.
        if (!activeId_.empty() && activeId_ == event.window.id && active_ != number) {
            active_ = number;
            out.push_back({Kind::activated, number, record.facts.pid});
        }
        return;
    }
    WindowRecord* record = find(event.id);
    if (record == nullptr) {
        return;
    }
    switch (event.kind) {
    case Script::removed: {
        // The event is filled in before the erase, which destroys the record that `record` points
        // to.
        out.push_back({Kind::closed, record->number, record->facts.pid});
        if (active_ == record->number) {
            active_.reset();
        }
        records_.erase(record->number);
        return;
    }
    case Script::frame:
        frameChanged(*record, event.frame, out);
        return;
    case Script::title:
        if (record->facts.title != event.title) {
            record->facts.title = event.title;
            out.push_back({Kind::titleChanged, record->number, record->facts.pid});
        }
        return;
    case Script::states: {
        WindowStates states = event.states;
        // The maximized state is kept from the record, since the maximized event below is what
        // sets it; otherwise a states event could overwrite it.
        states.maximized = record->facts.states.maximized;
        if (record->parked && record->parkStyle == ParkStyle::minimize && !states.minimized) {
            record->parked = false;
        }
        if (states != record->facts.states) {
            record->facts.states = states;
            out.push_back({Kind::statesChanged, record->number, record->facts.pid});
        }
        return;
    }
    case Script::maximized: {
        record->facts.maximizedHorizontally = event.maximizedHorizontally;
        record->facts.maximizedVertically = event.maximizedVertically;
        // One axis is enough. A window maximized horizontally reports statesChanged; adding the
        // vertical axis later updates the facts but reports nothing, as the combined state stays
        // true.
        const bool maximized = event.maximizedHorizontally || event.maximizedVertically;
        if (maximized != record->facts.states.maximized) {
            record->facts.states.maximized = maximized;
            out.push_back({Kind::statesChanged, record->number, record->facts.pid});
        }
        return;
    }
    case Script::stacking:
        // This and the next two cases update facts without an event; a later snapshot picks up the
        // new order or desktops.
        record->facts.stacking = event.stacking;
        return;
    case Script::desktops:
        record->facts.desktops = event.desktops;
        return;
    case Script::flags:
        record->facts.above = event.window.above;
        record->facts.skipTaskbar = event.window.skipTaskbar;
        record->facts.skipSwitcher = event.window.skipSwitcher;
        record->facts.desktops = event.desktops;
        return;
    default:
        return;
    }
}

WindowInfo WindowTable::describe(const WindowRecord& record) const {
    const ScriptWindow& w = record.facts;
    WindowInfo info;
    info.id = record.number;
    info.pid = w.pid;
    info.appId = w.desktopFile.empty() ? w.resourceClass : w.desktopFile;
    info.title = w.title;
    info.frame = w.frame;
    info.kind = kindOf(w);
    info.states = w.states;
    info.opacity = w.opacity;
    info.takesFocus = w.takesFocus;
    if (record.parked) {
        info.parked = true;
        // A parked window is listed at the corner its park asked for, with its real size: 800x600
        // hidden off screen with parkCorner (100,50) is described as 800x600 at (100,50). The
        // minimized state that the park itself caused is cleared too.
        info.frame = Rect(record.parkCorner, w.frame.size());
        if (record.parkStyle == ParkStyle::minimize) {
            info.states.minimized = false;
        }
    }
    return info;
}

std::vector<WindowInfo> WindowTable::snapshot() const {
    std::vector<const WindowRecord*> shown;
    for (const auto& [number, record] : records_) {
        // A window minimized by a park must stay in the list, while other minimized windows are
        // left out.
        const bool hiddenByUs = record.parked && record.parkStyle == ParkStyle::minimize;
        if (onDesktop(record.facts, desktop_) && (!record.facts.states.minimized || hiddenByUs)) {
            shown.push_back(&record);
        }
    }
    // Higher stacking comes first. Ties keep the map's ascending number order: windows 1, 2 and 3
    // with stackings 2, 5 and 5 come out as 2, 3, 1.
    std::stable_sort(shown.begin(), shown.end(), [](const WindowRecord* a, const WindowRecord* b) {
        return a->facts.stacking > b->facts.stacking;
    });
    std::vector<WindowInfo> result;
    result.reserve(shown.size());
    for (const WindowRecord* r : shown) {
        result.push_back(describe(*r));
    }
    return result;
}

} // namespace vesk::kwin
