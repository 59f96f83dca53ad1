// What every fuzz target uses: a check that stops the run with a message, so libFuzzer keeps
// the input that broke a promise, not only one that crashed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace vesk::fuzz {

inline void require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}

/// True when text is valid UTF-8 without NULs: repairing it changes nothing.
bool isCleanUtf8(const std::string& text);

} // namespace vesk::fuzz
