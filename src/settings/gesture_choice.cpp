// The gesture vocabulary's raw values, symbols, captions and modifier flags.
#include "settings/gesture_choice.h"

#include <ostream>

namespace vesk {
namespace {

// Holds what the settings view and the stored preference need to know about each gesture choice,
// one table row per case. The accessors index the table by enum value, while fromRawValue scans it
// for an exact match and returns none for an unknown string.
struct Entry {
    std::string_view raw;
    std::string_view symbol;
    std::string_view caption;
    std::optional<EventFlags> modifier;
};

constexpr std::string_view withTwoFingers = "+ 2 parmak";

// Rows must follow the order of Case, since entry() uses the value as the index; off is 4, the
// last row.
constexpr std::array<Entry, 5> entries{{
    {"fn", "fn", withTwoFingers, eventflag::fn},
    {"control", "⌃", withTwoFingers, eventflag::control},
    {"option", "⌥", withTwoFingers, eventflag::option},
    {"command", "⌘", withTwoFingers, eventflag::command},
    {"off", "–", "kapalı", std::nullopt},
}};

const Entry& entry(GestureChoice choice) {
    return entries[static_cast<GestureChoice::Case>(choice)];
}

} // namespace

std::optional<GestureChoice> GestureChoice::fromRawValue(std::string_view raw) {
    for (const GestureChoice choice : allCases()) {
        if (entry(choice).raw == raw) {
            return choice;
        }
    }
    return std::nullopt;
}

std::string_view GestureChoice::rawValue() const {
    return entry(*this).raw;
}

std::string_view GestureChoice::symbol() const {
    return entry(*this).symbol;
}

std::string_view GestureChoice::caption() const {
    return entry(*this).caption;
}

// Off gives no value instead of an empty mask, so callers must test for it before comparing flags.
std::optional<EventFlags> GestureChoice::modifier() const {
    return entry(*this).modifier;
}

std::ostream& operator<<(std::ostream& out, GestureChoice choice) {
    return out << choice.rawValue();
}

std::ostream& operator<<(std::ostream& out, GestureChoice::Case choice) {
    // The explicit conversion selects the GestureChoice overload; streaming the bare case would
    // call this one again.
    return out << GestureChoice(choice);
}

} // namespace vesk
