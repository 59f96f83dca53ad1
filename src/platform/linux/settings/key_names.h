// The names the settings view gives the modifier keys a user presses on X11.
#pragma once

#include "settings/gesture_choice.h"

#include <QString>
#include <string_view>

namespace vesk::qt::settingsview {

/// The key held for a gesture choice as this platform names it. X keyboards have no fn key:
/// fn and command are both Super here (the input services read Super as both); the other
/// choices keep their symbols.
QString keyName(GestureChoice choice);

/// A text of the model (a shortcut's label, a note) with the command glyph named as the key it
/// stands for here: "Super", joined by "+" to a key label right after it ("⌃Super+G", but
/// "⌃, ⌥ ya da Super ile"). The model's own texts keep the glyph: they are what is stored and
/// compared.
QString withKeyNames(std::string_view text);

} // namespace vesk::qt::settingsview
