// Preferences to and from JSON.
#include "platform/linux/preferences_json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace vesk {

namespace {

using Json = nlohmann::json;

// JSON has no byte type, so data is written as an object with this one member, holding base64
// text. A real dictionary of the same shape needs the second key to be told apart from it.
constexpr const char* dataKey = "$data";
constexpr const char* dictionaryKey = "$dict";
// Bounds the recursion in both directions. Writer and reader both count a top-level preference as
// depth 1, so what one accepts the other does too; the `$dict` wrapper adds no level.
constexpr int maxDepth = 64;

const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for digits that have no
// byte behind them. The single byte 0x4D gives digits 19 and 16, so "TQ==".
std::string base64(const Value::Data& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (i + 1 < data.size()) {
            n |= std::uint32_t{data[i + 1]} << 8;
        }
        if (i + 2 < data.size()) {
            n |= data[i + 2];
        }
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// Collects six bits per character and emits a byte once eight are there. "TQ==" gives 19 * 64 + 16
// = 1232 with 12 bits held; shifted right by 4 that is 0x4D, and the 4 bits left over are dropped.
// Reading stops at the first '=', and missing padding is accepted.
std::optional<Value::Data> unbase64(const std::string& text) {
    Value::Data out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const char* at = std::strchr(alphabet, c);
        // strchr also finds the terminating zero, so a NUL in the text would otherwise count as
        // digit 64.
        if (at == nullptr || c == '\0') {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(at - alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xff));
        }
    }
    return out;
}

// None means the value has no JSON form; the caller decides whether that leaves a hole, drops a
// key or rejects the preference.
std::optional<Json> toJson(const Value& v, int depth) {
    if (depth > maxDepth) {
        return std::nullopt;
    }
    switch (v.kind()) {
    case Value::Kind::boolean:
        return Json(*v.asBool());
    case Value::Kind::integer:
        return Json(*v.asInteger());
    case Value::Kind::real: {
        double d = *v.asDouble();
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        return Json(d);
    }
    case Value::Kind::string:
        return Json(*v.asString());
    case Value::Kind::data:
        return Json{{dataKey, base64(*v.asData())}};
    case Value::Kind::array: {
        Json array = Json::array();
        for (const Value& e : *v.asArray()) {
            // A hole keeps its place: dropping it would shift every later element.
            array.push_back(toJson(e, depth + 1).value_or(Json()));
        }
        return array;
    }
    case Value::Kind::dictionary: {
        Json object = Json::object();
        for (const auto& [key, e] : *v.asDictionary()) {
            if (auto j = toJson(e, depth + 1)) {
                object[key] = std::move(*j);
            }
        }
        // A dictionary that would read back as data (or as this wrapper) is wrapped.
        if (object.size() == 1 && (object.contains(dataKey) || object.contains(dictionaryKey))) {
            // The size is taken after unstorable members were dropped, as the reader will see it.
            // {"$data": 5} becomes {"$dict": {"$data": 5}}.
            return Json{{dictionaryKey, std::move(object)}};
        }
        return object;
    }
    default:
        return std::nullopt;
    }
}

Value fromJson(const Json& j, int depth);

Value::Dictionary membersOf(const Json& object, int depth) {
    Value::Dictionary dictionary;
    for (const auto& [key, e] : object.items()) {
        Value value = fromJson(e, depth + 1);
        if (!value.isAbsent()) {
            dictionary.insert_or_assign(key, std::move(value));
        }
    }
    return dictionary;
}

Value fromJson(const Json& j, int depth) {
    if (depth > maxDepth) {
        return Value();
    }
    switch (j.type()) {
    case Json::value_t::boolean:
        return Value(j.get<bool>());
    case Json::value_t::number_integer:
        return Value(j.get<std::int64_t>());
    // The parser gives non-negative integers this type, so a plain 5 arrives here. Above 2^63 - 1
    // the number becomes a double and may lose its low digits.
    case Json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Value(static_cast<std::int64_t>(u));
        }
        return Value(static_cast<double>(u));
    }
    case Json::value_t::number_float: {
        double d = j.get<double>();
        return std::isfinite(d) ? Value(d) : Value();
    }
    case Json::value_t::string:
        return Value(j.get<std::string>());
    case Json::value_t::array: {
        Value::Array array;
        for (const Json& e : j) {
            array.push_back(fromJson(e, depth + 1));
        }
        return Value(std::move(array));
    }
    case Json::value_t::object: {
        // Bad base64 makes the value absent; it does not fall back to a dictionary.
        if (j.size() == 1 && j.contains(dataKey) && j[dataKey].is_string()) {
            if (auto data = unbase64(j[dataKey].get<std::string>())) {
                return Value(std::move(*data));
            }
            return Value();
        }
        const bool wrapped =
            j.size() == 1 && j.contains(dictionaryKey) && j[dictionaryKey].is_object();
        // Takes off one wrapper only and reads the members directly: passing the inner object to
        // fromJson would turn a wrapped `$data` dictionary into data.
        return Value(membersOf(wrapped ? j[dictionaryKey] : j, depth));
    }
    default:
        return Value();
    }
}

std::string dump(const Json& j, int indent) {
    // With the replace handler, invalid UTF-8 becomes U+FFFD; the library's default would throw.
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string encodePreferences(const Value::Dictionary& preferences) {
    // The top level is the file's own object, never a wrapper: each key is written as is.
    Json object = Json::object();
    for (const auto& [key, v] : preferences) {
        if (auto j = toJson(v, 1)) {
            object[key] = std::move(*j);
        }
    }
    return dump(object, 2) + "\n";
}

std::optional<Value::Dictionary> decodePreferences(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::nullopt;
    }
    // Bypasses the `$data` and `$dict` checks, matching the writer's unwrapped top level.
    return membersOf(j, 0);
}

std::optional<Value> storedPreference(const Value& value) {
    auto j = toJson(value, 1);
    if (!j) {
        return std::nullopt;
    }
    // Through the text, so that repaired UTF-8 is what the caller reads back too.
    Json again = Json::parse(dump(*j, -1), nullptr, false);
    Value stored = fromJson(again, 1);
    if (stored.isAbsent()) {
        return std::nullopt;
    }
    return stored;
}

} // namespace vesk
