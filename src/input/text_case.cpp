// A small UTF-8 decoder and the case and control-character rules of key labels.
#include "input/text_case.h"

#include <cstdint>
#include <vector>

namespace vesk {
namespace {

// Code points of valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
std::optional<std::vector<char32_t>> decode(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t point = 0;
        // The smallest code point that needs this length; a lower result is an overlong form, such
        // as C0 80 for U+0000.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Catches a sequence cut off at the end of the text before the loop reads past it.
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: for C3 9F, 0x03 shifted gives 0xC0, and 0x1F
            // completes 0xDF, ß.
            point = (point << 6) | (next & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Inverse of decode for one code point: the lead byte marks the length and each following byte
// carries six bits. U+0178 becomes C5 B8.
void encode(char32_t point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Latin Extended-A pairs capitals and small letters as even/odd neighbours in two runs.
bool smallInPairedRun(char32_t p) {
    const bool firstRun = p >= 0x0100 && p <= 0x0137 && p != 0x0131;
    const bool secondRun = p >= 0x014A && p <= 0x0177;
    // In this run and the last one the capitals are odd, so U+013A becomes U+0139. U+0138 and
    // U+0149 lie between the runs and stay unchanged.
    const bool oddRun = p >= 0x0139 && p <= 0x0148;
    const bool lastRun = p >= 0x0179 && p <= 0x017E;
    return ((firstRun || secondRun) && p % 2 == 1) || ((oddRun || lastRun) && p % 2 == 0);
}

void appendUpper(char32_t p, std::string& out) {
    if (p >= U'a' && p <= U'z') {
        p -= 0x20;
    } else if (p == 0x00DF) { // ß
        out += "SS";
        return;
    } else if (p >= 0x00E0 && p <= 0x00FE && p != 0x00F7) {
        // The excluded U+00F7 is the division sign, which sits among the small letters but has no
        // capital.
        p -= 0x20;
    } else if (p == 0x00FF) {
        // The capital of ÿ lies outside Latin-1, so the 0x20 offset does not apply.
        p = 0x0178;
    } else if (p == 0x0131) { // dotless ı
        p = U'I';
    } else if (p == 0x017F) { // long s
        p = U'S';
    } else if (smallInPairedRun(p)) {
        p -= 1;
    }
    encode(p, out);
}

// Besides control codes this covers characters that show nothing themselves, such as the
// zero-width space U+200B, or that reorder the text around them, such as U+202E.
bool isControlOrFormat(char32_t p) {
    return p < 0x20 || (p >= 0x7F && p <= 0x9F) || p == 0x00AD || (p >= 0x0600 && p <= 0x0605) ||
           p == 0x061C || p == 0x06DD || p == 0x070F || p == 0x180E ||
           (p >= 0x200B && p <= 0x200F) || (p >= 0x202A && p <= 0x202E) ||
           (p >= 0x2060 && p <= 0x2064) || (p >= 0x2066 && p <= 0x206F) || p == 0xFEFF ||
           (p >= 0xFFF9 && p <= 0xFFFB);
}

} // namespace

std::optional<std::string> upperCased(std::string_view text) {
    const auto points = decode(text);
    if (!points) {
        return std::nullopt;
    }
    std::string out;
    // Enough for the whole result, as no mapping grows in bytes: ß and SS take two each, while ı
    // and long s shrink from two to one.
    out.reserve(text.size());
    for (char32_t p : *points) {
        appendUpper(p, out);
    }
    return out;
}

bool containsControlCharacter(std::string_view text) {
    const auto points = decode(text);
    if (!points) {
        // Undecodable text counts as containing one, so fromEvent refuses such a label.
        return true;
    }
    for (char32_t p : *points) {
        if (isControlOrFormat(p)) {
            return true;
        }
    }
    return false;
}

} // namespace vesk
