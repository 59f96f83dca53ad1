// Normalising a DISPLAY or WAYLAND_DISPLAY value into a file-name part.
#include "platform/linux/instance/display_key.h"

#include <cctype>

namespace vesk::instance {

namespace {

bool digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string safe(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
        out += plain ? c : '_';
    }
    return out;
}

} // namespace

std::string displayKey(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    // The screen number after the dot picks a screen of the same display.
    if (const std::size_t dot = number.find('.'); dot != std::string_view::npos) {
        number = number.substr(0, dot);
    }
    if (!digits(number)) {
        return {};
    }
    // "unix:N" is the local socket, like ":N".
    if (host == "unix") {
        host = {};
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely about `"-" + string`.
    std::string key = "display";
    if (!host.empty()) {
        key.append("-").append(safe(host));
    }
    key.append("-").append(number);
    return key;
}

std::string waylandKey(std::string_view socket) {
    if (socket.empty()) {
        return {};
    }
    std::string key = "wayland-";
    key.append(safe(socket));
    return key;
}

} // namespace vesk::instance
