// The settings view's own controls: switch, tile, symbol, spacing preview, trackpad, slider.
#pragma once

#include "platform/linux/settings/settings_style.h"

#include <QAbstractButton>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QBoxLayout;
class QLabel;

namespace vesk::qt::settingsview {

/// A label-less on/off switch tinted navy; `toggled` tells the new state.
class Switch final : public QAbstractButton {
public:
    explicit Switch(bool on, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A button-like rounded tile, navy when selected, the primary colour at 0.07 otherwise; its
/// whole rectangle takes the click. Children are laid out in `content()` and draw in
/// `foreground()`.
class Tile final : public QAbstractButton {
public:
    Tile(bool selected, std::function<void()> action, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    QColor foreground() const;
    QBoxLayout& content() { return *content_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_;
    QBoxLayout* content_;
};

/// A named symbol of the symbol library, `size` pixels square, in one colour.
class SymbolView final : public QWidget {
public:
    SymbolView(std::string name, double size, QColor tint, FontWeight weight = FontWeight::regular,
               QWidget* parent = nullptr);
    const std::string& name() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double size_;
    QColor tint_;
    FontWeight weight_;
};

/// A miniature 1512 × 900 point screen with two windows at the gap and margins, 96 high.
class SpacingPreview final : public QWidget {
public:
    SpacingPreview(double gap, double margin, double marginY, QWidget* parent = nullptr);
    void set(double gap, double margin, double marginY);
    /// The two window rectangles for a preview of this size.
    static std::pair<QRectF, QRectF> windows(QSizeF size, double gap, double margin,
                                             double marginY);
    QSize sizeHint() const override { return {200, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double gap_;
    double margin_;
    double marginY_;
};

/// The trackpad pictogram: a 40 × 28 rounded box with three navy finger dots.
class Trackpad final : public QWidget {
public:
    explicit Trackpad(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The value as the slider row shows it: the whole number (fraction dropped) and " pt".
QString pointsText(double value);
/// A slider position as the value handed on: rounded half away from zero.
double roundedPoints(double value);

/// A titled slider over [0, maximum] with its value in points beside the title; each
/// movement shows the rounded value and hands it to onChange.
class SliderRow final : public QWidget {
public:
    SliderRow(const QString& title, double value, double maximum,
              std::function<void(double)> onChange, QWidget* parent = nullptr);
    QSlider& slider() { return *slider_; }
    QLabel& valueLabel() { return *value_; }

private:
    QSlider* slider_;
    QLabel* value_;
};

} // namespace vesk::qt::settingsview
