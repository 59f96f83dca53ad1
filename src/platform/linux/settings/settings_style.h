// SettingsStyle: the settings view's colours, fonts and rounded backgrounds.
#pragma once

#include "scene/shapes.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace vesk::qt::settingsstyle {

/// The accent of switches, sliders, selected tiles and symbols (the drop grid's).
inline const QColor navy = QColor::fromRgbF(0.12F, 0.23F, 0.48F, 1.0F);
inline const QColor orange = QColor::fromRgbF(1.0F, 0.58F, 0.0F, 1.0F);

/// Text style sizes, in points that are pixels.
inline constexpr double callout = 12;
inline constexpr double headline = 13;
inline constexpr double title2 = 17;

/// The application's font at `size` pixels and `weight`. (The sans-serif faces of Linux
/// desktops draw their digits at one width, as the slider values need.)
QFont font(double size, FontWeight weight = FontWeight::regular);

/// The palette's text colour at an opacity (the primary colour at opacity a).
QColor primary(const QWidget& widget, double opacity = 1);
/// Dimmed text.
QColor secondary(const QWidget& widget);
QColor withOpacity(QColor color, double opacity);

/// A one-line (or, with `wrap`, wrapping) label in that font and colour.
QLabel* label(const QString& text, double size, FontWeight weight, const QColor& color,
              bool wrap = false);

/// A widget that paints a rounded rectangle of one colour behind its children.
class RoundedBox : public QWidget {
public:
    RoundedBox(double radius, QColor fill, QWidget* parent = nullptr);
    void setFill(QColor fill);
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QColor fill_;
};

} // namespace vesk::qt::settingsstyle
