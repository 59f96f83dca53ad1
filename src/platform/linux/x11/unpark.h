// unpark: brings back every window that a Vesk which is gone left parked.
#pragma once

#include <string>

namespace vesk::x11 {

/// Connects to displayName (DISPLAY when empty), moves and sizes every client window left
/// parked (marked and on the root's parked list, or marked where there is no list) back to the
/// frame the mark remembers, clamped to the monitor it overlaps most (the primary one when
/// none), and empties the list. Starts nothing else and leaves other windows alone. True once the
/// server has processed every write; false when no server answers or it stops answering.
bool unpark(const std::string& displayName);

} // namespace vesk::x11
