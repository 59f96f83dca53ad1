// Decoding the script's events and encoding its batches.
#include "platform/kwin/bridge_protocol.h"

#include <nlohmann/json.hpp>

namespace vesk::kwin {

namespace {

using Json = nlohmann::json;

// Turns the script's JSON text into ScriptEvent values, and ScriptBatch values back into JSON
// text. decodeEvents parses the message and hands each entry to event(), which picks a branch by
// the "t" field and fills just the members that belong to that kind. The small readers check
// presence and JSON type before converting, so a bad field becomes a fallback, an empty list or
// nullopt instead of an exception. encodeBatches goes the other way, and kindOf classifies an
// already decoded window. Nothing is kept between calls.
std::string text(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true or false counts: 1 or "true" gives the fallback.
bool flag(const Json& object, const char* key, bool fallback = false) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Integers and fractions both pass is_number; as doubles, integers are exact up to 2^53.
double number(const Json& object, const char* key, double fallback = 0) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

/// A number that fits an int; fallback otherwise.
int integer(const Json& object, const char* key, int fallback = 0) {
    // The range is tested on the double because casting an out-of-range double to int is undefined
    // behaviour. 2.9 becomes 2, while 3000000000 gives the fallback.
    const double value = number(object, key, fallback);
    return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int>(value) : fallback;
}

// All or nothing: exactly four numbers, in the order array() writes them (x, y, width, height).
// The size is not checked for sign or zero.
std::optional<Rect> rect(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 4) {
        return std::nullopt;
    }
    // Checked before the conversions below, since get<double>() throws on a string or null.
    for (const Json& v : *it) {
        if (!v.is_number()) {
            return std::nullopt;
        }
    }
    return Rect((*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(),
                (*it)[3].get<double>());
}

// Entries that are not strings are skipped, so the result can be shorter than the JSON array. A
// missing key also gives an empty list, which for a window's desktops reads as being on all of
// them.
std::vector<std::string> strings(const Json& object, const char* key) {
    std::vector<std::string> result;
    auto it = object.find(key);
    if (it != object.end() && it->is_array()) {
        for (const Json& v : *it) {
            if (v.is_string()) {
                result.push_back(v.get<std::string>());
            }
        }
    }
    return result;
}

// Only the id and the frame are required; without either the window is dropped. Every other field
// falls back to a default when it is missing or mistyped.
std::optional<ScriptWindow> window(const Json& w) {
    if (!w.is_object()) {
        return std::nullopt;
    }
    ScriptWindow result;
    result.id = text(w, "id");
    auto frame = rect(w, "f");
    if (result.id.empty() || !frame) {
        return std::nullopt;
    }
    result.frame = *frame;
    result.pid = integer(w, "pid");
    result.desktopFile = text(w, "app");
    result.resourceClass = text(w, "cls");
    result.title = text(w, "title");
    result.type = integer(w, "type");
    result.transient = flag(w, "transient");
    result.modal = flag(w, "modal");
    result.states.minimized = flag(w, "min");
    result.states.fullScreen = flag(w, "fs");
    result.states.shaded = flag(w, "shade");
    result.maximizedHorizontally = flag(w, "maxH");
    result.maximizedVertically = flag(w, "maxV");
    // One axis is enough: maxH true with maxV false still sets maximized. The two separate flags
    // keep the difference for code that needs it.
    result.states.maximized = result.maximizedHorizontally || result.maximizedVertically;
    result.stacking = integer(w, "s");
    result.desktops = strings(w, "d");
    // Here and for opacity the fallback repeats the struct's default, because the assignment
    // overwrites it: a window without these fields takes focus and is opaque.
    result.takesFocus = flag(w, "input", true);
    result.opacity = number(w, "opacity", 1);
    result.above = flag(w, "above");
    result.skipTaskbar = flag(w, "skipTaskbar");
    result.skipSwitcher = flag(w, "skipSwitcher");
    return result;
}

std::vector<ScriptScreen> screens(const Json& object) {
    std::vector<ScriptScreen> result;
    auto it = object.find("screens");
    if (it == object.end() || !it->is_array()) {
        return result;
    }
    for (const Json& s : *it) {
        if (!s.is_object()) {
            continue;
        }
        auto frame = rect(s, "f");
        auto area = rect(s, "area");
        if (frame) {
            // A screen without a usable work area gets its whole frame as one; a screen without a
            // frame is left out.
            result.push_back({text(s, "name"), *frame, area.value_or(*frame)});
        }
    }
    return result;
}

std::optional<Point> point(const Json& object, const char* key) {
    auto it = object.find(key);
    // The size test must come before the element reads: indexing a const JSON array past its end
    // is undefined, and || stops at the first failed test.
    if (it == object.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
        !(*it)[1].is_number()) {
        return std::nullopt;
    }
    return Point{(*it)[0].get<double>(), (*it)[1].get<double>()};
}

// Gives nullopt for an unknown type and for a known one that lacks a part it cannot do without.
// Members outside the chosen kind keep their defaults, so read them only after checking kind.
std::optional<ScriptEvent> event(const Json& e) {
    using Kind = ScriptEvent::Kind;
    if (!e.is_object()) {
        return std::nullopt;
    }
    const std::string type = text(e, "t");
    ScriptEvent result;
    result.id = text(e, "id");
    // Kinds that concern one window test this in their branch condition. A "removed" without an id
    // therefore matches no branch and ends in the final else, which drops it.
    const bool hasId = !result.id.empty();
    if (type == "hello") {
        result.kind = Kind::hello;
        result.api = integer(e, "api");
        if (auto it = e.find("windows"); it != e.end() && it->is_array()) {
            for (const Json& w : *it) {
                // A malformed window is left out alone; the hello event and its other windows
                // survive.
                if (auto parsed = window(w)) {
                    result.windows.push_back(std::move(*parsed));
                }
            }
        }
        if (auto it = e.find("active"); it != e.end() && it->is_string()) {
            result.active = it->get<std::string>();
        }
        result.screens = screens(e);
        result.desktop = text(e, "desktop");
        result.allDesktops = strings(e, "all");
    } else if (type == "added") {
        auto it = e.find("w");
        auto parsed = it != e.end() ? window(*it) : std::nullopt;
        if (!parsed) {
            return std::nullopt;
        }
        result.kind = Kind::added;
        result.window = std::move(*parsed);
        // The id is copied out of the window, replacing any top-level one, so an added event can
        // be matched by id like the others.
        result.id = result.window.id;
    } else if (type == "removed" && hasId) {
        result.kind = Kind::removed;
    } else if (type == "activated") {
        result.kind = Kind::activated;
        // No id is a valid message here: active stays absent, meaning that nothing is active.
        if (hasId) {
            result.active = result.id;
        }
    } else if (type == "frame" && hasId) {
        auto frame = rect(e, "f");
        if (!frame) {
            return std::nullopt;
        }
        result.kind = Kind::frame;
        result.frame = *frame;
    } else if (type == "title" && hasId) {
        result.kind = Kind::title;
        result.title = text(e, "title");
    } else if (type == "states" && hasId) {
        result.kind = Kind::states;
        result.states.minimized = flag(e, "min");
        result.states.fullScreen = flag(e, "fs");
        result.states.shaded = flag(e, "shade");
    } else if (type == "maximized" && hasId) {
        result.kind = Kind::maximized;
        result.maximizedHorizontally = flag(e, "h");
        result.maximizedVertically = flag(e, "v");
    } else if (type == "stacking" && hasId) {
        result.kind = Kind::stacking;
        result.stacking = integer(e, "s");
    } else if (type == "desktops" && hasId) {
        result.kind = Kind::desktops;
        result.desktops = strings(e, "d");
    } else if (type == "flags" && hasId) {
        result.kind = Kind::flags;
        // Only these three members of window are filled; its id and frame stay at their defaults,
        // and the window is named by result.id.
        result.window.above = flag(e, "above");
        result.window.skipTaskbar = flag(e, "skipTaskbar");
        result.window.skipSwitcher = flag(e, "skipSwitcher");
        result.desktops = strings(e, "d");
    } else if (type == "screens") {
        result.kind = Kind::screens;
        result.screens = screens(e);
    } else if (type == "desktop") {
        result.kind = Kind::desktop;
        // This message carries the current desktop in "id", whereas hello carries it in "desktop".
        result.desktop = result.id;
        result.allDesktops = strings(e, "all");
    } else if (type == "ack") {
        // The fallback of -1 makes a missing or non-numeric seq fail the same test as a negative
        // one; 0 is accepted.
        const double seq = number(e, "seq", -1);
        if (seq < 0) {
            return std::nullopt;
        }
        result.kind = Kind::ack;
        result.seq = static_cast<std::uint64_t>(seq);
        if (auto it = e.find("r"); it != e.end() && it->is_array()) {
            for (const Json& r : *it) {
                // An entry that is not an object still adds a result, with ok false, so results[i]
                // keeps matching entry i of the answer.
                OpResult op;
                if (r.is_object()) {
                    op.ok = flag(r, "ok");
                    op.written = rect(r, "w");
                    op.frame = rect(r, "f");
                    op.expected = rect(r, "e");
                    op.pointer = point(r, "p");
                }
                result.results.push_back(op);
            }
        }
    } else {
        return std::nullopt;
    }
    return result;
}

Json array(const Rect& r) {
    return Json::array({r.x, r.y, r.width, r.height});
}

} // namespace

std::vector<ScriptEvent> decodeEvents(std::string_view json) {
    std::vector<ScriptEvent> result;
    // The false turns parse exceptions off: broken JSON gives a discarded value, which is not an
    // array, and so an empty result.
    const Json parsed = Json::parse(json, nullptr, false);
    if (!parsed.is_array()) {
        return result;
    }
    for (const Json& e : parsed) {
        if (auto decoded = event(e)) {
            result.push_back(std::move(*decoded));
        }
    }
    return result;
}

// One batch with seq 7 and a single ping becomes [{"ops":[{"o":"ping"}],"seq":7}].
std::string encodeBatches(const std::vector<ScriptBatch>& batches) {
    // Must start as an array: a default Json is null, so an empty list of batches would be written
    // as null instead of []. The same holds for ops below.
    Json result = Json::array();
    for (const ScriptBatch& batch : batches) {
        Json ops = Json::array();
        for (const ScriptOp& op : batch.ops) {
            Json o;
            switch (op.kind) {
            case ScriptOp::Kind::place:
            case ScriptOp::Kind::overlay:
                // A braced list of pairs that each start with a string becomes a JSON object. Both
                // kinds share one layout and differ only in the "o" name.
                o = {{"o", op.kind == ScriptOp::Kind::place ? "place" : "overlay"},
                     {"id", op.id},
                     {"f", array(op.frame)},
                     {"m", op.move},
                     {"r", op.resize}};
                break;
            case ScriptOp::Kind::focus:
                o = {{"o", "focus"}, {"id", op.id}};
                break;
            case ScriptOp::Kind::park:
                o = {{"o", "park"},
                     {"id", op.id},
                     {"x", op.hiddenAt.x},
                     {"y", op.hiddenAt.y},
                     {"how", op.style == ParkStyle::minimize ? "minimize" : "frame"}};
                break;
            case ScriptOp::Kind::pointer:
                o = {{"o", "pointer"}};
                break;
            case ScriptOp::Kind::ping:
                o = {{"o", "ping"}};
                break;
            }
            ops.push_back(std::move(o));
        }
        result.push_back({{"seq", batch.seq}, {"ops", std::move(ops)}});
    }
    // Titles and ids from other programs may hold invalid UTF-8: replaced, never thrown on.
    return result.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A specific type wins over the hints: type 8 with modal set is still a utility window.
WindowKind kindOf(const ScriptWindow& window) {
    // NET::WindowType, which KWin 5 and 6 share.
    switch (window.type) {
    case 1:
        return WindowKind::desktop;
    case 2:
    case 7: // top menu
        return WindowKind::dock;
    case 3: // toolbar
    case 4: // torn-off menu
    case 8:
        return WindowKind::utility;
    case 5:
        return WindowKind::dialog;
    case 6:  // override-redirect
    case 9:  // splash
    case 10: // drop-down menu
    case 11: // pop-up menu
    case 12: // tooltip
    case 13: // notification
    case 14: // combo box
    case 15: // drag-and-drop icon
    case 16: // on-screen display
    case 17: // critical notification
    case 18: // applet pop-up
        return WindowKind::overlay;
    default:
        // Reached by 0, -1 and any number not listed, where only the hints can tell a dialog: type
        // 0 with transient set is a dialog, without either hint a normal window.
        return window.transient || window.modal ? WindowKind::dialog : WindowKind::normal;
    }
}

} // namespace vesk::kwin
