// ImageTable: what the backend's Image handles stand for when drawn: icon pixels or symbols.
#pragma once

#include "scene/image.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::qt {

/// Resolves image handles for drawing. Main thread only.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    /// The pixels behind a handle; a null image for a symbol or a handle never given out.
    virtual QImage pixels(Image image) const = 0;
    /// The symbol name behind a handle made for a symbol.
    virtual std::optional<std::string> symbolName(Image image) const = 0;
    /// The accessibility description a symbol handle was made with.
    virtual std::optional<std::string> symbolDescription(Image) const { return std::nullopt; }
};

/// Application icons come from `icons` (the handles the workspace gives out); each is converted
/// once and kept while it is among the most recently drawn, up to `decodedLimit` bytes. Symbol
/// handles are made here, from `firstSymbolId` on, one per name and description.
class ImageTable final : public ImageSource {
public:
    /// Symbol handles start far above any icon handle.
    static constexpr std::uint64_t firstSymbolId = std::uint64_t{1} << 48;
    static constexpr std::size_t decodedLimit = std::size_t{16} << 20;

    /// The decoded pixels of an icon handle (ARGB, not premultiplied, as _NET_WM_ICON holds
    /// them); null when the handle names no icon.
    using IconLookup = std::function<QImage(Image)>;

    explicit ImageTable(IconLookup icons);

    /// The handle for a symbol name and description (the same one each time).
    Image symbol(std::string_view name, std::string_view description);

    std::optional<std::string> symbolDescription(Image image) const override;
    QImage pixels(Image image) const override;
    std::optional<std::string> symbolName(Image image) const override;

    /// How many converted icons are kept, and their bytes.
    std::size_t decodedCount() const { return decoded_.size(); }
    std::size_t decodedBytes() const { return decodedBytes_; }

private:
    struct Symbol {
        std::string name;
        std::string description;
    };
    IconLookup icons_;
    std::map<std::uint64_t, Symbol> symbols_;
    struct Decoded {
        QImage image;
        std::list<std::uint64_t>::iterator use;
    };
    mutable std::map<std::uint64_t, Decoded> decoded_;
    mutable std::list<std::uint64_t> uses_; // least recently drawn first
    mutable std::size_t decodedBytes_ = 0;
};

} // namespace vesk::qt
