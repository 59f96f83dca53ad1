// UI: the windowing services the overlays draw with: panels, appearance, symbols, text size.
#pragma once

#include "platform/panel.h"
#include "scene/image.h"
#include "scene/shapes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vesk {

/// The system's light (aqua) or dark (dark aqua) look.
enum class Appearance : std::uint8_t { light, dark };

/// Main thread only. Application icons come from `Workspace` (RunningApplication::icon), the
/// pointer from `Screens`.
class UI {
public:
    virtual ~UI() = default;

    /// A new overlay panel (see `Panel` for its fixed style and initial state). The panel is
    /// removed from the screen when the returned object is destroyed.
    virtual std::unique_ptr<Panel> makePanel() = 0;

    /// The effective appearance the overlay panels are drawn in: the best match between dark
    /// aqua and aqua.
    virtual Appearance appearance() = 0;

    /// The system symbol image named `name` ("plus", "exclamationmark.triangle"), carrying the
    /// accessibility description; absent when the platform has no such symbol.
    virtual std::optional<Image> symbol(std::string_view name,
                                        std::string_view accessibilityDescription) = 0;

    /// The size a one-line text label of `text` in the system font of `fontSize` and `weight`
    /// takes when sized to fit (the label's own padding included).
    virtual Size textSize(std::string_view text, double fontSize, FontWeight weight) = 0;
};

} // namespace vesk
