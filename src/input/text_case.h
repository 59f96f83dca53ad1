// Upper-casing and control-character checks of key labels (UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// text upper-cased: ASCII, Latin-1 and Latin Extended-A letters (the dotless ı becomes I, ß
/// becomes SS); other characters stay. None when text is not valid UTF-8.
std::optional<std::string> upperCased(std::string_view text);

/// True when text (valid UTF-8) holds a control or format character (C0, DEL, C1, soft hyphen,
/// the bidirectional and zero-width marks, the byte-order mark, ...).
bool containsControlCharacter(std::string_view text);

} // namespace vesk
