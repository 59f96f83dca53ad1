// Storing preferences: any value a caller can build (absent, non-finite numbers, invalid
// UTF-8, deep nesting) is kept in a form that survives the file unchanged, or refused.
#include "fuzz_check.h"
#include "platform/linux/preferences_json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using vesk::Value;

// The recursion ends in two ways: input that has run out gives an absent value, and beyond depth
// 80 the choice stops at 5, which leaves out arrays and dictionaries. The deepest container is
// therefore at depth 80 and its children at 81.
Value build(FuzzedDataProvider& in, int depth) {
    if (in.remaining_bytes() == 0) {
        return Value();
    }
    switch (in.ConsumeIntegralInRange<int>(0, depth > 80 ? 5 : 7)) {
    case 0:
        return Value();
    case 1:
        return Value(in.ConsumeBool());
    case 2:
        return Value(in.ConsumeIntegral<std::int64_t>());
    case 3: {
        // ConsumeFloatingPoint draws from the finite range, so infinity and NaN can only come from
        // this table.
        const double specials[] = {std::numeric_limits<double>::infinity(), std::nan(""), -0.0,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min()};
        return in.ConsumeBool() ? Value(in.ConsumeFloatingPoint<double>())
                                : Value(in.PickValueInArray(specials));
    }
    case 4:
        return Value(in.ConsumeRandomLengthString(64));
    case 5: {
        auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 32));
        return Value(Value::Data(bytes.begin(), bytes.end()));
    }
    case 6: {
        Value::Array array;
        for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
            array.push_back(build(in, depth + 1));
        }
        return Value(std::move(array));
    }
    default: {
        Value::Dictionary dictionary;
        for (int n = in.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
            // Random strings would seldom hit the wrapper names, so half of the keys are drawn
            // from this list.
            const char* names[] = {"$data", "$dict", "a", "b"};
            std::string key =
                in.ConsumeBool() ? in.PickValueInArray(names) : in.ConsumeRandomLengthString(8);
            // A repeated key keeps its last value, so the dictionary may hold fewer entries than
            // were drawn.
            dictionary.insert_or_assign(std::move(key), build(in, depth + 1));
        }
        return Value(std::move(dictionary));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vesk::fuzz::require;
    FuzzedDataProvider in(data, size);
    // The file's own members may bear the wrapper names too.
    const char* keys[] = {"key", "$data", "$dict"};
    const std::string key = in.PickValueInArray(keys);
    const Value value = build(in, 0);
    const auto stored = vesk::storedPreference(value);
    // Refusing a value is an allowed outcome and ends the run quietly; only accepted values owe
    // the promises below.
    if (!stored) {
        return 0;
    }
    require(!stored->isAbsent(), "a stored preference is a value");
    // Both sides are optionals, so refusing the value on the second pass breaks the promise too.
    require(vesk::storedPreference(*stored) == stored, "storing a stored value changes nothing");
    const Value::Dictionary preferences{{key, *stored}};
    const auto again = vesk::decodePreferences(vesk::encodePreferences(preferences));
    // A file that cannot be read back gives an empty result, which is unequal to the dictionary
    // and fails here as well.
    require(again == preferences, "a stored value reads back from the file the same");
    return 0;
}
