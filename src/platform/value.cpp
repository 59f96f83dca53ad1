// Value accessors and the readable form.
#include "platform/value.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

namespace vesk {

namespace {

// Reads a variant-held value by kind and renders it as text. Scalar accessors copy out of the
// variant, while those for data, arrays and dictionaries return pointers into it, which last only
// as long as the value keeps those contents. Lookups by key or index build on these pointers and
// fall back to one shared absent value, so they can be chained without a check at each step. The
// text form is written by a recursive walk over nested values.
const Value& absentValue() {
    static const Value absent;
    return absent;
}

// Escapes only quotes and backslashes, so a"b is written as "a\"b"; other characters, line breaks
// included, go out unchanged.
void describeString(std::ostream& out, const std::string& s) {
    out << '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out << '\\';
        }
        out << c;
    }
    out << '"';
}

void describeTo(std::ostream& out, const Value& v) {
    // The kind is the variant's index, so the order of Kind must match the order of the variant's
    // types; the unchecked dereferences below rely on it.
    switch (v.kind()) {
    case Value::Kind::absent:
        out << "absent";
        break;
    case Value::Kind::boolean:
        out << (*v.asBool() ? "true" : "false");
        break;
    case Value::Kind::integer:
        out << *v.asInteger();
        break;
    case Value::Kind::real: {
        double d = *v.asDouble();
        out << d;
        // Whole reals get a suffix to tell them from integers: 2.0 is written as 2.0, the integer
        // 2 as 2. Infinity equals its own floor, so it needs the finite test to stay without one.
        if (std::isfinite(d) && d == std::floor(d)) {
            out << ".0";
        }
        break;
    }
    case Value::Kind::string:
        describeString(out, *v.asString());
        break;
    case Value::Kind::data:
        out << "<" << v.asData()->size() << " bytes>";
        break;
    case Value::Kind::array: {
        out << '[';
        bool first = true;
        for (const Value& e : *v.asArray()) {
            out << (first ? "" : ", ");
            describeTo(out, e);
            first = false;
        }
        out << ']';
        break;
    }
    case Value::Kind::dictionary: {
        out << '{';
        bool first = true;
        // The map is sorted by key, so equal dictionaries give the same text whatever the
        // insertion order.
        for (const auto& [key, e] : *v.asDictionary()) {
            out << (first ? "" : ", ");
            describeString(out, key);
            out << ": ";
            describeTo(out, e);
            first = false;
        }
        out << '}';
        break;
    }
    }
}

} // namespace

std::optional<bool> Value::asBool() const {
    if (const bool* b = std::get_if<bool>(&storage_)) {
        return *b;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
    if (const std::int64_t* i = std::get_if<std::int64_t>(&storage_)) {
        return *i;
    }
    return std::nullopt;
}

std::optional<std::int32_t> Value::asInt32() const {
    auto i = asInteger();
    // The range is tested on the 64-bit number before narrowing, so 2147483648 reads as absent
    // instead of wrapping to a negative.
    if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
        *i > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*i);
}

std::optional<std::uint32_t> Value::asUInt32() const {
    auto i = asInteger();
    if (!i || *i < 0 || *i > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*i);
}

std::optional<std::uint64_t> Value::asUInt64() const {
    auto i = asInteger();
    // An unsigned number above INT64_MAX was stored wrapped to a negative, so it also reads as
    // absent here.
    if (!i || *i < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*i);
}

std::optional<double> Value::asDouble() const {
    if (const double* d = std::get_if<double>(&storage_)) {
        return *d;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&storage_)) {
        // Integers beyond 2^53 in magnitude may be rounded, as a double cannot hold them all
        // exactly.
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

std::optional<std::string> Value::asString() const {
    if (const std::string* s = std::get_if<std::string>(&storage_)) {
        return *s;
    }
    return std::nullopt;
}

const Value::Data* Value::asData() const& {
    return std::get_if<Data>(&storage_);
}

const Value::Array* Value::asArray() const& {
    return std::get_if<Array>(&storage_);
}

const Value::Dictionary* Value::asDictionary() const& {
    return std::get_if<Dictionary>(&storage_);
}

const Value& Value::member(std::string_view key) const& {
    if (const Dictionary* d = asDictionary()) {
        // The map's transparent comparator lets find take the string_view without building a
        // string.
        if (auto it = d->find(key); it != d->end()) {
            return it->second;
        }
    }
    return absentValue();
}

Value Value::member(std::string_view key) && {
    // Returns a copy, since a reference into a temporary would dangle once the full expression
    // ends.
    return static_cast<const Value&>(*this).member(key);
}

const Value& Value::at(std::size_t index) const& {
    if (const Array* a = asArray(); a && index < a->size()) {
        return (*a)[index];
    }
    return absentValue();
}

Value Value::at(std::size_t index) && {
    return static_cast<const Value&>(*this).at(index);
}

std::size_t Value::count() const {
    if (const Array* a = asArray()) {
        return a->size();
    }
    if (const Dictionary* d = asDictionary()) {
        return d->size();
    }
    // Strings and data also count 0, whatever their length.
    return 0;
}

std::string Value::describe() const {
    std::ostringstream out;
    describeTo(out, *this);
    return out.str();
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Value.
void PrintTo(const Value& value, std::ostream* out) {
    *out << value.describe();
}

} // namespace vesk
