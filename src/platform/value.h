// Value: the property-list-like variant of stored preferences.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk {

/// A property-list value: absent, bool, integer, float, string, data, array or dictionary.
///
/// Accessors never fail loudly: a value of another kind reads as absent (an empty optional or a
/// null pointer), so callers can make type checks explicit ("present, is an integer, fits 32
/// bits"). Numbers behave like the platform's number objects: `asDouble()` also accepts an
/// integer, while `asInteger()` accepts integers only.
class Value {
public:
    enum class Kind : std::uint8_t {
        absent,
        boolean,
        integer,
        real,
        string,
        data,
        array,
        dictionary,
    };

    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;
    using Data = std::vector<std::uint8_t>;

    /// The absent value.
    Value() = default;
    Value(bool b)
        : storage_(b) {}
    /// Integers are stored as signed 64-bit, like the platform's number objects; an unsigned
    /// value above INT64_MAX does not fit and wraps.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T i)
        : storage_(static_cast<std::int64_t>(i)) {}
    Value(double d)
        : storage_(d) {}
    Value(const char* s)
        : storage_(std::string(s)) {}
    Value(std::string_view s)
        : storage_(std::string(s)) {}
    Value(std::string s)
        : storage_(std::move(s)) {}
    Value(Data d)
        : storage_(std::move(d)) {}
    Value(Array a)
        : storage_(std::move(a)) {}
    Value(Dictionary d)
        : storage_(std::move(d)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isAbsent() const { return kind() == Kind::absent; }
    bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }
    bool isArray() const { return kind() == Kind::array; }
    bool isDictionary() const { return kind() == Kind::dictionary; }

    std::optional<bool> asBool() const;
    /// Integers only; a float never reads as an integer.
    std::optional<std::int64_t> asInteger() const;
    /// An integer that fits a signed 32-bit integer.
    std::optional<std::int32_t> asInt32() const;
    /// An integer that fits an unsigned 32-bit integer.
    std::optional<std::uint32_t> asUInt32() const;
    /// A non-negative integer, as an unsigned 64-bit integer.
    std::optional<std::uint64_t> asUInt64() const;
    /// A float or an integer, as a 64-bit float.
    std::optional<double> asDouble() const;
    std::optional<std::string> asString() const;

    /// Contents of a data, array or dictionary value; null for any other kind. Not callable on
    /// temporaries, whose contents would not outlive the expression.
    const Data* asData() const&;
    const Array* asArray() const&;
    const Dictionary* asDictionary() const&;
    const Data* asData() const&& = delete;
    const Array* asArray() const&& = delete;
    const Dictionary* asDictionary() const&& = delete;

    /// The entry under key of a dictionary value; the absent value when this is not a dictionary
    /// or has no such entry.
    const Value& member(std::string_view key) const&;
    Value member(std::string_view key) &&;

    /// The element at index of an array value; absent when out of range or not an array.
    const Value& at(std::size_t index) const&;
    Value at(std::size_t index) &&;

    /// Number of elements of an array or entries of a dictionary; 0 for other kinds.
    std::size_t count() const;

    /// A compact readable form for test output, e.g. {"X": 1, "Y": 2.5}.
    std::string describe() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Array, Dictionary>
        storage_;
};

/// Lets GoogleTest print values in failure messages.
void PrintTo(const Value& value, std::ostream* out);

} // namespace vesk
