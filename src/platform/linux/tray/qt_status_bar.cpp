// The tray icon: drawing its image, its click and its place on screen.
#include "platform/linux/tray/qt_status_bar.h"

#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/qt/symbols.h"
#include "platform/linux/tray/template_painter.h"
#include "platform/linux/x11/frames.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>

namespace vesk::qt {
namespace {

// Shows the status item as a tray icon and works out where it sits on screen. setImage and
// setSymbol both draw the picture once per tray size through iconOf and hand the result to show.
// The ink colour is picked at that moment, so a changed appearance only reaches the icon when the
// image is set again. For placing the panel, buttonScreenVisibleFrame looks up the screen under
// the frame that buttonFrame derives from the tray geometry.
QColor inkFor(QtUi& ui) {
    return ui.appearance() == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
}

// Calls draw for each of traySides, so that the icon carries a sharp picture per size instead of
// one that has to be scaled.
template <typename Draw>
QIcon iconOf(Draw draw) {
    QIcon icon;
    for (int side : traySides) {
        icon.addPixmap(QPixmap::fromImage(draw(side)));
    }
    return icon;
}

// Prefers the symbol's vector path and turns to a bitmap only when the symbol has no name. A name
// without a path gives a fully transparent square, as does a null bitmap.
QImage symbolPixels(const ImageSource& images, Image symbol, const QColor& tint, int side) {
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto name = images.symbolName(symbol)) {
        if (const auto path = symbolPath(*name, FontWeight::regular)) {
            painter.scale(side / symbolBox, side / symbolBox);
            painter.fillPath(*path, tint);
        }
    } else if (const QImage icon = images.pixels(symbol); !icon.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The bitmap keeps its proportions and its own colours: 32 by 16 in a side of 22 becomes
        // 22 by 11, drawn 5 pixels down.
        const QImage scaled =
            icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    return pixels;
}

} // namespace

QtStatusItem::QtStatusItem(TrayContext context)
    : context_(context)
    , icon_(std::make_unique<QSystemTrayIcon>()) {
    // The icon is both sender and context, so the connection ends with it and the captured item is
    // not called afterwards.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain click counts; other activations, such as a double click or
                         // the context menu, are ignored.
                         if (reason == QSystemTrayIcon::Trigger && onClick) {
                             onClick();
                         }
                     });
}

QtStatusItem::~QtStatusItem() {
    icon_->hide();
}

void QtStatusItem::setImage(const TemplateImage& image) {
    const QColor tint = inkFor(context_.ui);
    show(iconOf([&](int side) { return renderTemplate(image, tint, side); }),
         image.accessibilityDescription);
}

void QtStatusItem::setSymbol(Image symbol) {
    const QColor tint = inkFor(context_.ui);
    const std::string description = context_.ui.images().symbolDescription(symbol).value_or("");
    show(iconOf([&](int side) { return symbolPixels(context_.ui.images(), symbol, tint, side); }),
         description);
}

void QtStatusItem::show(const QIcon& icon, const std::string& description) {
    icon_->setIcon(icon);
    if (!description.empty()) {
        icon_->setToolTip(QString::fromStdString(description));
    }
    icon_->show();
}

QImage QtStatusItem::pixels(int side) const {
    return icon_->icon().pixmap(side, side).toImage();
}

std::optional<Rect> QtStatusItem::buttonFrame() const {
    // The geometry before the tray: a StatusNotifierItem has none, and asking whether a tray is
    // there is then a round of blocking calls on the session bus, which a tray that has stopped
    // answering holds for the bus's whole timeout — on every click.
    if (!icon_->isVisible()) {
        return std::nullopt;
    }
    const QRect geometry = icon_->geometry();
    if (geometry.isEmpty() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return std::nullopt;
    }
    const QScreen* screen = QGuiApplication::screenAt(geometry.center());
    // Qt reports device-independent units while the x11 helpers take root window pixels: at a
    // ratio of 2, a 22 unit icon is 44 pixels wide. When no screen holds the centre, the ratio
    // stays 1.
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    const Rect root{geometry.x() * ratio, geometry.y() * ratio, geometry.width() * ratio,
                    geometry.height() * ratio};
    const Rect primary = context_.ui.primaryMonitor();
    return x11::flipped(x11::rootToGlobal(root, primary), primary);
}

std::optional<Rect> QtStatusItem::buttonScreenVisibleFrame() const {
    const std::vector<Screen> screens = context_.screens.screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    const std::optional<Rect> button = buttonFrame();
    if (!button) {
        // Relies on the first screen in the list being the primary one.
        return screens.front().visibleFrame;
    }
    const Point centre{button->midX(), button->midY()};
    // The centre decides, so an icon whose edge touches a neighbouring screen still belongs to one
    // screen. A centre outside every screen gives none, not the first screen.
    const auto holding = std::find_if(screens.begin(), screens.end(),
                                      [&](const Screen& s) { return s.frame.contains(centre); });
    if (holding == screens.end()) {
        return std::nullopt;
    }
    return holding->visibleFrame;
}

QtStatusBar::QtStatusBar(TrayContext context)
    : context_(context) {}

std::unique_ptr<StatusItem> QtStatusBar::squareItem() {
    // Asked on each call, but logged once per bar. The item is made either way, so its icon can
    // appear when a tray turns up later.
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !toldNoTray_) {
        toldNoTray_ = true;
        context_.log.log(logSubsystem, logcategory::app, LogLevel::notice,
                         "No system tray: the settings panel opens with the \"settings\" URL "
                         "command, at the top right of the primary screen");
    }
    return std::make_unique<QtStatusItem>(context_);
}

} // namespace vesk::qt
