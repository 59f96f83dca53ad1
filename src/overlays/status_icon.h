// StatusIcon: the menu-bar icon, a small stack of cards between an up and a down chevron.
#pragma once

#include "scene/template_image.h"

#include <string_view>

namespace vesk {

/// Draws the program's status-bar icon as an 18 × 18 point template image of black ink (the
/// system tints it), optionally with a badge dot at the top right for a newer release.
struct StatusIcon {
    static constexpr Size size{18, 18};
    static constexpr std::string_view description = "Vesk";
    static constexpr std::string_view badgeDescription = "Vesk: yeni sürüm";

    static TemplateImage image(bool badge);
};

} // namespace vesk
