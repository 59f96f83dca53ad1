// Painting and layout of the settings view's controls.
#include "platform/linux/settings/settings_widgets.h"

#include "platform/linux/qt/symbols.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace vesk::qt::settingsview {

using namespace settingsstyle;

namespace {

// Paints the settings view's controls and lays out the tile and the slider row. The controls take
// their colours from the shared style functions and draw their rounded shapes through
// fillRounded(). Switch and Tile rely on the button base class for clicks and pressed state, while
// the symbol and trackpad widgets let the mouse through to whatever lies under them. SliderRow
// turns fine slider positions into whole points, updates its text and then calls its callback.
void fillRounded(QPainter& painter, const QRectF& r, double radius, const QBrush& brush) {
    QPainterPath path;
    // Half the shorter side is the limit: radius 10 in a 30 × 12 rectangle becomes 6.
    const double clamped = std::min(radius, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, clamped, clamped);
    painter.fillPath(path, brush);
}

} // namespace

Switch::Switch(bool on, QWidget* parent)
    : QAbstractButton(parent) {
    // A checkable button keeps the state itself, flips it on a click and emits toggled;
    // paintEvent() only reads isChecked().
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free on each side. At the hinted 36 × 20 the track is 34 × 18, running
    // from x = 1 to 35.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    fillRounded(painter, track, track.height() / 2, isChecked() ? navy : primary(*this, 0.18));
    // The knob keeps 2 pixels from the track's edge. On an 18-high track it is 14 wide, at x = 3
    // when off and 35 - 2 - 14 = 19 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// The selected state is fixed at construction; a click runs the action but does not change how the
// tile looks. An empty action is allowed and makes the click do nothing.
Tile::Tile(bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , selected_(selected)
    , content_(new QVBoxLayout(this)) {
    content_->setContentsMargins(0, 6, 0, 6);
    content_->setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

QColor Tile::foreground() const {
    return selected_ ? QColor(Qt::white) : primary(*this);
}

QSize Tile::sizeHint() const {
    QSize size = layout()->sizeHint();
    // At least 38 high, even when the content needs less.
    return {size.width(), std::max(size.height(), 38)};
}

QSize Tile::minimumSizeHint() const {
    QSize size = layout()->minimumSize();
    // Reports a minimum width of 10 at most, so a row can squeeze its tiles below the width of
    // their content instead of growing wider itself. The height keeps the same floor of 38 as the
    // size hint.
    return {std::min(size.width(), 10), std::max(size.height(), 38)};
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = selected_ ? navy : primary(*this, 0.07);
    // While pressed, a selected tile fades to 0.8 navy and an unselected one doubles its tint from
    // 0.07 to 0.14.
    if (isDown()) {
        fill = withOpacity(selected_ ? navy : primary(*this), selected_ ? 0.8 : 0.14);
    }
    fillRounded(painter, rect(), 10, fill);
}

SymbolView::SymbolView(std::string name, double size, QColor tint, FontWeight weight,
                       QWidget* parent)
    : QWidget(parent)
    , name_(std::move(name))
    , size_(size)
    , tint_(tint)
    , weight_(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const {
    // Rounded up so that a fractional size is not cut: 12.5 asks for 13 pixels.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const auto path = symbolPath(name_, weight_);
    // A name without a path draws nothing, but the widget still takes up its space.
    if (!path) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol stays square and centred when the widget is not: in 20 × 14 the side is 14 and
    // the drawing moves 3 to the right.
    const double side = std::min(width(), height());
    painter.translate((width() - side) / 2, (height() - side) / 2);
    // Follows the translation, so the offset stays in widget pixels and only the path, drawn in
    // symbolBox units, is scaled.
    painter.scale(side / symbolBox, side / symbolBox);
    painter.fillPath(*path, tint_);
}

SpacingPreview::SpacingPreview(double gap, double margin, double marginY, QWidget* parent)
    : QWidget(parent)
    , gap_(gap)
    , margin_(margin)
    , marginY_(marginY) {
    setFixedHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpacingPreview::set(double gap, double margin, double marginY) {
    gap_ = gap;
    margin_ = margin;
    marginY_ = marginY;
    // A repaint is enough, since the spacing values do not affect the widget's size.
    update();
}

// Scales the two axes separately, so the miniature fills whatever size it gets. For a width of 756
// the factor is 0.5: gap 20 and margin 30 become 10 and 15, each window is (756 - 30 - 10) / 2 =
// 358 wide, and the second starts at 15 + 358 + 10 = 383.
std::pair<QRectF, QRectF> SpacingPreview::windows(QSizeF size, double gap, double margin,
                                                  double marginY) {
    const double sx = size.width() / 1512;
    const double sy = size.height() / 900;
    const double g = gap * sx;
    const double mx = margin * sx;
    const double my = marginY * sy;
    // Large gaps or margins could bring the size to zero or below; the floor of 6 keeps both
    // windows visible.
    const double w = std::max((size.width() - 2 * mx - g) / 2, 6.0);
    const double h = std::max(size.height() - 2 * my, 6.0);
    return {QRectF(mx, my, w, h), QRectF(mx + w + g, my, w, h)};
}

void SpacingPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.42F, 0.60F, 0.68F));
    gradient.setColorAt(1, QColor::fromRgbF(0.86F, 0.65F, 0.56F));
    fillRounded(painter, rect(), 8, gradient);
    const auto [first, second] = windows(size(), gap_, margin_, marginY_);
    const QColor window = QColor::fromRgbF(1, 1, 1, 0.93F);
    fillRounded(painter, first, 4, window);
    fillRounded(painter, second, 4, window);
}

Trackpad::Trackpad(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(40, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Trackpad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), 6, primary(*this, 0.08));
    // Three 6-point dots, 4 points apart, centred.
    const double row = 3 * 6 + 2 * 4;
    // With a row of 26 in a width of 40 the dots start at 7, 17 and 27, leaving 7 free on the
    // right too.
    double x = (width() - row) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(navy);
    for (int i = 0; i < 3; ++i, x += 10) {
        painter.drawEllipse(QRectF(x, (height() - 6) / 2.0, 6, 6));
    }
}

QString pointsText(double value) {
    // 12.9 gives "12 pt". Going through an integer also keeps a value such as -0.5 from showing a
    // minus sign before the zero.
    return QString::number(static_cast<long long>(std::trunc(value))) + QStringLiteral(" pt");
}

double roundedPoints(double value) {
    return std::round(value); // halves away from zero
}

namespace {

/// Slider positions in tenths of a point, so that a drag can stop between whole points.
constexpr int sliderSteps = 10;

/// A slider the wheel passes over: the wheel scrolls the panel under it, so that a panel
/// scrolled with the pointer over a slider does not change the spacing on the way.
class PointSlider final : public QSlider {
public:
    PointSlider()
        : QSlider(Qt::Horizontal) {}

protected:
    // An ignored wheel event is passed on to the parent widget, and so up to the scroll area.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

SliderRow::SliderRow(const QString& title, double value, double maximum,
                     std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent)
    , slider_(new PointSlider)
    , value_(nullptr) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(label(title, callout, FontWeight::regular, primary(*this)));
    top->addStretch(1);
    value_ = label(pointsText(value), callout, FontWeight::regular, secondary(*this));
    top->addWidget(value_);
    column->addLayout(top);

    // The view's rebuild looks for the focused control by this name, so titles must differ within
    // one panel for the focus to return to the right slider.
    slider_->setObjectName(QStringLiteral("slider:") + title);
    // Must come before setValue(), which clamps to the current range: 25 points is position 250,
    // above the default maximum of 99.
    slider_->setRange(0, static_cast<int>(maximum * sliderSteps));
    // The arrow keys move a whole point (a tenth would round back to the same value), page up
    // and down ten.
    slider_->setSingleStep(sliderSteps);
    slider_->setPageStep(10 * sliderSteps);
    // Set before valueChanged is connected, so building a row does not call onChange. A value of
    // 7.5 becomes position 75.
    slider_->setValue(static_cast<int>(std::lround(value * sliderSteps)));
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, navy);
    slider_->setPalette(palette);
    column->addWidget(slider_);
    // Position 126 is 12.6 points, so the text reads "13 pt" and onChange gets 13. Positions 125
    // to 134 all give 13, so a slow drag can report the same value several times.
    QObject::connect(slider_, &QSlider::valueChanged, this,
                     [this, onChange = std::move(onChange)](int position) {
                         const double points =
                             roundedPoints(static_cast<double>(position) / sliderSteps);
                         value_->setText(pointsText(points));
                         if (onChange) {
                             onChange(points);
                         }
                     });
}

} // namespace vesk::qt::settingsview
