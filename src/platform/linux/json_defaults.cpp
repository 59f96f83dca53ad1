// Preferences as a typed JSON file.
#include "platform/linux/json_defaults.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

using Json = nlohmann::json;

constexpr const char* dataKey = "$data";
constexpr const char* dictionaryKey = "$dict";
constexpr int maxDepth = 64;

const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

std::optional<Value::Data> unbase64(const std::string& text) {
    Value::Data out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const char* at = std::strchr(alphabet, c);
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
            if (auto j = toJson(e, depth + 1)) {
                array.push_back(std::move(*j));
            }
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
            return Json{{dictionaryKey, std::move(object)}};
        }
        return object;
    }
    default:
        return std::nullopt;
    }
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
    case Json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Value(static_cast<std::int64_t>(u));
        }
        return Value(static_cast<double>(u));
    }
    case Json::value_t::number_float:
        return Value(j.get<double>());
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
        if (j.size() == 1 && j.contains(dataKey) && j[dataKey].is_string()) {
            if (auto data = unbase64(j[dataKey].get<std::string>())) {
                return Value(std::move(*data));
            }
            return Value();
        }
        const Json& object =
            j.size() == 1 && j.contains(dictionaryKey) && j[dictionaryKey].is_object()
                ? j[dictionaryKey]
                : j;
        Value::Dictionary dictionary;
        for (const auto& [key, e] : object.items()) {
            dictionary.emplace(key, fromJson(e, depth + 1));
        }
        return Value(std::move(dictionary));
    }
    default:
        return Value();
    }
}

void makeDirectories(const std::string& directory) {
    for (std::size_t at = 1; at <= directory.size(); ++at) {
        if (at == directory.size() || directory[at] == '/') {
            ::mkdir(directory.substr(0, at).c_str(), 0700);
        }
    }
}

} // namespace

JsonDefaults::JsonDefaults(std::string path)
    : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return;
    }
    Value all = fromJson(j, 0);
    if (const auto* d = all.asDictionary()) {
        values_ = *d;
    }
}

std::string JsonDefaults::standardPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/vesk/defaults.json";
}

Value JsonDefaults::value(std::string_view key) {
    auto it = values_.find(key);
    return it == values_.end() ? Value() : it->second;
}

void JsonDefaults::set(std::string_view key, const Value& value) {
    if (value.isAbsent()) {
        remove(key);
        return;
    }
    if (!toJson(value, 0)) {
        return; // not a preference kind
    }
    values_.insert_or_assign(std::string(key), value);
    save();
}

void JsonDefaults::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return;
    }
    values_.erase(it);
    save();
}

void JsonDefaults::save() const {
    Json object = Json::object();
    for (const auto& [key, v] : values_) {
        if (auto j = toJson(v, 0)) {
            object[key] = std::move(*j);
        }
    }
    std::string text = object.dump(2) + "\n";
    auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        makeDirectories(path_.substr(0, slash));
    }
    std::string temporary = path_ + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // The rename replaces the old file in one step: a reader sees the old or the new file,
    // never half of one.
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

} // namespace vesk
