// Line-wise editing of KDE configuration text: "[Group]" headers, "key=value" lines.
#include "platform/kwin/config_entry.h"

#include <sstream>
#include <vector>

namespace vesk::kwin {

namespace {

// Reads or changes one key of configuration text by splitting it into lines and tracking whether
// the current line lies in the wanted group. configEntry stops at the first match, while
// withConfigEntry copies the lines to a new list, replacing, dropping or inserting as it goes, and
// joins them again. Both work on strings alone; loading and saving the text is up to the caller.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

bool isHeader(const std::string& line) {
    return !line.empty() && line.front() == '[';
}

/// The key of a "key=value" line (spaces around it dropped); empty for other lines.
std::string keyOf(const std::string& line) {
    // The first '=' ends the key, so a value may itself contain '='.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || isHeader(line)) {
        return {};
    }
    std::string key = line.substr(0, equals);
    // For a blank key such as "  =x", find_first_not_of gives npos and everything is erased; the
    // next line then adds 1 to npos, which wraps to 0 and is harmless.
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    return key;
}

// Meant for lines whose key has already matched, so an '=' is present. Blanks after the value are
// kept.
std::string valueOf(const std::string& line) {
    std::string value = line.substr(line.find('=') + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
}

} // namespace

std::optional<std::string> configEntry(const std::string& text, const std::string& group,
                                       const std::string& key) {
    const std::string header = "[" + group + "]";
    bool inGroup = false;
    for (const std::string& line : lines(text)) {
        if (isHeader(line)) {
            // The whole line must equal the header. A group that appears twice is searched in both
            // places.
            inGroup = line == header;
        } else if (inGroup && keyOf(line) == key) {
            return valueOf(line);
        }
    }
    return std::nullopt;
}

std::string withConfigEntry(const std::string& text, const std::string& group,
                            const std::string& key, const std::optional<std::string>& value) {
    const std::string header = "[" + group + "]";
    std::vector<std::string> out;
    bool inGroup = false;
    bool groupSeen = false;
    bool written = false;
    // Adds the key at the end of the wanted group if no line there supplied it. Runs at each
    // header, before inGroup changes, and once more after the last line, as the final group has no
    // header after it.
    auto finishGroup = [&] {
        if (inGroup && !written && value) {
            // Before the blank lines that end the group.
            auto at = out.end();
            // With "[A]", "x=1", "" the new entry lands after "x=1", leaving the blank line as
            // separator. The header is not empty, so the walk stops there at the latest.
            while (at != out.begin() && (at - 1)->empty()) {
                --at;
            }
            out.insert(at, key + "=" + *value);
            written = true;
        }
    };
    for (const std::string& line : lines(text)) {
        if (isHeader(line)) {
            finishGroup();
            inGroup = line == header;
            groupSeen = groupSeen || inGroup;
            out.push_back(line);
            continue;
        }
        if (inGroup && keyOf(line) == key) {
            // The first match is replaced in place and later duplicates are dropped; with no
            // value, every match is dropped.
            if (value && !written) {
                out.push_back(key + "=" + *value);
                written = true;
            }
            continue;
        }
        out.push_back(line);
    }
    finishGroup();
    // The group does not exist yet: it goes at the end, set off by one blank line. A removal adds
    // nothing.
    if (!groupSeen && value) {
        if (!out.empty() && !out.back().empty()) {
            out.emplace_back();
        }
        out.push_back(header);
        out.push_back(key + "=" + *value);
    }
    std::string result;
    for (const std::string& line : out) {
        // Each line gets a newline, so non-empty output ends with one even if the input did not.
        result += line + "\n";
    }
    return result;
}

} // namespace vesk::kwin
