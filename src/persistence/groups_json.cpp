// Encoding and strict decoding of the groups file with nlohmann::json; nothing here throws.
#include "persistence/groups_json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace vesk {

namespace {

using nlohmann::json;

// Converts saved groups to JSON text and back, refusing the whole input rather than passing on
// part of it. Encoding checks that a card's numbers are finite before building its object.
// Decoding works inwards from spaces to cards to keys, and an empty optional from any helper
// travels up until decodeGroups returns none. The member helper treats null and missing alike, so
// callers decide only whether a member is required. Both entry points turn the library's
// exceptions into none.
bool finite(const std::optional<double>& value) {
    return !value || std::isfinite(*value);
}

bool finite(const SavedCard& card) {
    return finite(card.gap) && finite(card.margin) && finite(card.marginY) &&
           (!card.split || (std::isfinite(card.split->x) && std::isfinite(card.split->y)));
}

json encode(const SavedCard& card) {
    // Starts as an explicit array so that a card without windows is written as []. A default json
    // value is null, which decodeCard would reject as a missing member.
    json windows = json::array();
    for (const WindowKey& key : card.windows) {
        windows.push_back({{"app", key.app}, {"title", key.title}});
    }
    json object = {{"windows", std::move(windows)}, {"layout", card.layout.rawValue()}};
    if (card.split) {
        object["split"] = json::array({card.split->x, card.split->y});
    }
    if (card.gap) {
        object["gap"] = *card.gap;
    }
    if (card.margin) {
        object["margin"] = *card.margin;
    }
    if (card.marginY) {
        object["marginY"] = *card.marginY;
    }
    if (card.place) {
        object["place"] = {{"layout", card.place->layout.rawValue()}, {"slot", card.place->slot}};
    }
    return object;
}

// The named member; none when it is left out or null (null reads as absent, and a required
// member that is null is as missing as one left out).
const json* member(const json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> text(const json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get_ref<const std::string&>();
}

std::optional<Layout> layout(const json* value) {
    const auto raw = text(value);
    return raw ? Layout::fromRawValue(*raw) : std::nullopt;
}

std::optional<double> number(const json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

// Any JSON number whose value is a whole number that fits an int: 2, 2.0 and 2e0 alike.
std::optional<int> wholeNumber(const json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    constexpr auto low = std::numeric_limits<int>::min();
    constexpr auto high = std::numeric_limits<int>::max();
    // This test must come before the signed one, because is_number_integer is also true for
    // unsigned values. 3000000000 is above the int maximum of 2147483647 and gives none.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(high) ? std::optional<int>(static_cast<int>(n))
                                                     : std::nullopt;
    }
    if (value->is_number_integer()) {
        const auto n = value->get<std::int64_t>();
        return n >= low && n <= high ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
    }
    if (value->is_number_float()) {
        const double n = value->get<double>();
        // The range is checked before the cast because converting an out-of-range double to int is
        // undefined. 2.0 passes, 2.5 fails since trunc gives 2, and 1e10 is whole but too large.
        if (std::isfinite(n) && std::trunc(n) == n && n >= low && n <= high) {
            return static_cast<int>(n);
        }
    }
    return std::nullopt;
}

// Reads an optional float member into `out`; false when it is there but not a number.
bool optionalNumber(const json& object, const char* name, std::optional<double>& out) {
    const json* value = member(object, name);
    if (value == nullptr) {
        return true;
    }
    // A value of the wrong type leaves out empty, just as an absent one does; only the returned
    // false tells them apart.
    out = number(*value);
    return out.has_value();
}

std::optional<WindowKey> decodeKey(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto app = text(member(value, "app"));
    auto title = text(member(value, "title"));
    if (!app || !title) {
        return std::nullopt;
    }
    return WindowKey{std::move(*app), std::move(*title)};
}

std::optional<SavedCard> decodeCard(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    SavedCard card;

    const json* windows = member(value, "windows");
    if (windows == nullptr || !windows->is_array()) {
        return std::nullopt;
    }
    // An empty array is accepted and gives a card without windows, so users of the result must
    // check before taking the first one.
    for (const json& window : *windows) {
        auto key = decodeKey(window);
        if (!key) {
            return std::nullopt;
        }
        card.windows.push_back(std::move(*key));
    }

    const auto cardLayout = layout(member(value, "layout"));
    if (!cardLayout) {
        return std::nullopt;
    }
    card.layout = *cardLayout;

    if (const json* split = member(value, "split")) {
        // Exactly two elements are required, which also makes the two index accesses below valid.
        if (!split->is_array() || split->size() != 2) {
            return std::nullopt;
        }
        const auto x = number((*split)[0]);
        const auto y = number((*split)[1]);
        if (!x || !y) {
            return std::nullopt;
        }
        card.split = Point{*x, *y};
    }

    if (!optionalNumber(value, "gap", card.gap) || !optionalNumber(value, "margin", card.margin) ||
        !optionalNumber(value, "marginY", card.marginY)) {
        return std::nullopt;
    }

    if (const json* place = member(value, "place")) {
        if (!place->is_object()) {
            return std::nullopt;
        }
        const auto placeLayout = layout(member(*place, "layout"));
        const auto slot = wholeNumber(member(*place, "slot"));
        if (!placeLayout || !slot) {
            return std::nullopt;
        }
        card.place = Card::Place{*placeLayout, *slot};
    }
    return card;
}

} // namespace

std::optional<std::string> encodeGroups(const SavedGroups& groups) {
    try {
        // Explicitly an object, so that no groups are written as {}; a null document would be
        // refused by decodeGroups.
        json document = json::object();
        for (const auto& [spaceKey, cards] : groups) {
            json list = json::array();
            for (const SavedCard& card : cards) {
                // The library writes NaN and infinity as null. A gap would then read back as
                // absent, and a split would make the whole file invalid.
                if (!finite(card)) {
                    return std::nullopt;
                }
                list.push_back(encode(card));
            }
            document[spaceKey] = std::move(list);
        }
        // Indents by two spaces and leaves non-ASCII text unescaped. The replace handler matters
        // because the default one throws on invalid UTF-8, and one bad title would then stop the
        // save.
        return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::optional<SavedGroups> decodeGroups(std::string_view text) {
    try {
        // With exceptions switched off, a syntax error yields a discarded value, which the next
        // test catches together with valid JSON that is not an object.
        const json document = json::parse(text.begin(), text.end(), nullptr, false);
        if (document.is_discarded() || !document.is_object()) {
            return std::nullopt;
        }
        SavedGroups groups;
        for (const auto& [spaceKey, cards] : document.items()) {
            if (!cards.is_array()) {
                return std::nullopt;
            }
            std::vector<SavedCard> list;
            list.reserve(cards.size());
            for (const json& value : cards) {
                auto card = decodeCard(value);
                if (!card) {
                    return std::nullopt;
                }
                list.push_back(std::move(*card));
            }
            // Names within a parsed object are unique, so emplace never meets an existing key
            // here.
            groups.emplace(spaceKey, std::move(list));
        }
        return groups;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

} // namespace vesk
