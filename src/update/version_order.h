// Ordering of version strings with numeric comparison of digit runs.
#pragma once

#include <string_view>

namespace vesk {

/// Compares two version strings: runs of digits by their value (so "1.10" orders after "1.9"
/// and "01" equals "1"), every other character by its code. When one string is used up first
/// and all before was equal, the longer orders after ("1.2.0" after "1.2"). Negative, zero or
/// positive as a orders before, with or after b.
int compareVersions(std::string_view a, std::string_view b);

} // namespace vesk
