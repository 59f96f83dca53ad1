// Symbol registrations and the icon cache behind Image handles.
#include "platform/linux/qt/image_table.h"

#include <utility>

namespace vesk::qt {

ImageTable::ImageTable(IconLookup icons)
    : icons_(std::move(icons)) {}

Image ImageTable::symbol(std::string_view name, std::string_view description) {
    for (const auto& [id, symbol] : symbols_) {
        if (symbol.name == name && symbol.description == description) {
            return Image{id};
        }
    }
    const std::uint64_t id = firstSymbolId + symbols_.size();
    symbols_[id] = {std::string(name), std::string(description)};
    return Image{id};
}

QImage ImageTable::pixels(Image image) const {
    if (image.id >= firstSymbolId) {
        return {};
    }
    // A handle always names the same pixels, so an icon is converted once while it is in use.
    if (auto it = decoded_.find(image.id); it != decoded_.end()) {
        uses_.splice(uses_.end(), uses_, it->second.use);
        return it->second.image;
    }
    QImage icon = icons_ ? icons_(image) : QImage();
    if (icon.isNull()) {
        return icon;
    }
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    decodedBytes_ += static_cast<std::size_t>(icon.sizeInBytes());
    decoded_.emplace(image.id, Decoded{icon, uses_.insert(uses_.end(), image.id)});
    // The icon just converted is never the one let go: it is the most recent.
    while (decodedBytes_ > decodedLimit && uses_.size() > 1) {
        auto oldest = decoded_.find(uses_.front());
        decodedBytes_ -= static_cast<std::size_t>(oldest->second.image.sizeInBytes());
        decoded_.erase(oldest);
        uses_.pop_front();
    }
    return icon;
}

std::optional<std::string> ImageTable::symbolName(Image image) const {
    const auto it = symbols_.find(image.id);
    return it == symbols_.end() ? std::nullopt : std::optional(it->second.name);
}

std::optional<std::string> ImageTable::symbolDescription(Image image) const {
    const auto it = symbols_.find(image.id);
    return it == symbols_.end() ? std::nullopt : std::optional(it->second.description);
}

} // namespace vesk::qt
