// Colours, fonts and rounded backgrounds of the settings view.
#include "platform/linux/settings/settings_style.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vesk::qt::settingsstyle {

// Makes the fonts, palette colours, text labels and rounded backgrounds from which the settings
// view is built. Colours start from a widget's palette: secondary() goes through primary(), which
// dims the text colour with withOpacity(). label() takes a finished colour and stores it in its
// own palette, so a later change of the source palette does not reach a label that already exists.
QFont font(double size, FontWeight weight) {
    QFont f = QApplication::font();
    // setPixelSize() needs a size above zero, so 0.3, which rounds to 0, becomes 1; 12.6 becomes
    // 13.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    switch (weight) {
    case FontWeight::regular:
        f.setWeight(QFont::Normal);
        break;
    case FontWeight::medium:
        f.setWeight(QFont::Medium);
        break;
    case FontWeight::semibold:
        f.setWeight(QFont::DemiBold);
        break;
    case FontWeight::bold:
        f.setWeight(QFont::Bold);
        break;
    }
    return f;
}

QColor withOpacity(QColor color, double opacity) {
    // Multiplies the alpha the colour already has: 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor primary(const QWidget& widget, double opacity) {
    return withOpacity(widget.palette().color(QPalette::WindowText), opacity);
}

QColor secondary(const QWidget& widget) {
    return primary(widget, 0.55);
}

QLabel* label(const QString& text, double size, FontWeight weight, const QColor& color, bool wrap) {
    auto* l = new QLabel(text);
    l->setFont(font(size, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    // Inside a button (a tile) a label would otherwise take the button's text role, and its
    // colour from there.
    l->setForegroundRole(QPalette::WindowText);
    l->setWordWrap(wrap);
    // Markup in the text is shown as it is written, not interpreted.
    l->setTextFormat(Qt::PlainText);
    // Clicks on the label reach the widget under it, such as a tile.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

RoundedBox::RoundedBox(double radius, QColor fill, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , fill_(fill) {}

void RoundedBox::setFill(QColor fill) {
    fill_ = fill;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // Corners never exceed half the shorter side: radius 18 in a 40 × 20 box is drawn as 10.
    const double radius = std::min(radius_, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, radius, radius);
    painter.fillPath(path, fill_);
}

} // namespace vesk::qt::settingsstyle
