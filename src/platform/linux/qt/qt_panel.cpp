// The overlay window: geometry, stacking, alpha and scene animation, drawing and mouse delivery.
#include "platform/linux/qt/qt_panel.h"

#include "platform/linux/qt/opaque_screen.h"
#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/qt/scene_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSurfaceFormat>
#include <cmath>
#include <utility>

namespace vesk::qt {

/// The native window of a panel: paints what the panel prepared and hands the mouse to it.
class PanelWindow final : public QRasterWindow {
public:
    PanelWindow(QtPanel& owner, const std::string& title)
        : owner_(owner) {
        // Override-redirect (bypassing the window manager) is what keeps every window manager
        // from decorating, placing, focusing or listing the panel, with or without one; the
        // other flags say the same to Qt and to whoever reads the hints.
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint |
                 Qt::NoDropShadowWindowHint);
        QSurfaceFormat format;
        format.setAlphaBufferSize(8);
        setFormat(format);
        // Maps with a user time of 0: "do not activate me".
        setProperty("_q_showWithoutActivating", true);
        // Unique: on Wayland the compositor tells the program's windows apart by their titles.
        setTitle(QString::fromStdString(title));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_.paint(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        owner_.mouse(*event, QtPanel::MouseAction::press);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        owner_.mouse(*event, QtPanel::MouseAction::release);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        owner_.mouse(*event, QtPanel::MouseAction::motion);
    }

private:
    QtPanel& owner_;
};

namespace {

constexpr double frameInterval = 1.0 / 60;

} // namespace

QtPanel::QtPanel(QtUi& ui, Dispatch& dispatch)
    : ui_(ui)
    , dispatch_(dispatch)
    , timeline_(dispatch)
    , window_(std::make_unique<PanelWindow>(*this, ui.uniqueTitle("Vesk panel"))) {}

QtPanel::~QtPanel() {
    ticker_.cancel();
    preparing_.cancel();
    ui_.remove(this);
    window_.reset();
}

QWindow& QtPanel::window() {
    return *window_;
}

bool QtPanel::mapped() const {
    return window_->isVisible();
}

void QtPanel::setFrame(const Rect& frame) {
    frame_ = frame;
    if (mapped() && !ui_.composited() && !frame_.isEmpty()) {
        takeBackdrop(); // before the window covers its new place
    }
    if (!frame_.isEmpty()) {
        window_->setGeometry(ui_.nativeRect(frame_, window_->devicePixelRatio()));
        if (mapped()) {
            ui_.placed(*window_, frame_);
        }
    }
    changed(false);
}

void QtPanel::setLevel(int level) {
    level_ = level;
    if (mapped()) {
        ui_.restack();
    }
}

void QtPanel::setAlpha(double alpha) {
    timeline_.setAlpha(alpha);
    changed(false);
}

void QtPanel::animateAlpha(double alpha, double duration, std::function<void()> completion) {
    timeline_.animateAlpha(alpha, duration, std::move(completion));
    startTicking();
    changed(false);
}

void QtPanel::orderFrontRegardless() {
    visible_ = true;
    frontStamp_ = ui_.nextFrontStamp();
    ui_.refreshCompositing();
    const bool wasMapped = mapped();
    updateMapping();
    if (wasMapped) {
        ui_.restack();
    }
    changed(false);
}

void QtPanel::orderOut() {
    visible_ = false;
    updateMapping();
}

void QtPanel::setIgnoresMouseEvents(bool ignores) {
    ignoresMouseEvents_ = ignores;
    // An empty input shape: the server hands clicks to the window below.
    window_->setFlag(Qt::WindowTransparentForInput, ignores);
}

void QtPanel::setScene(Scene scene) {
    timeline_.setScene(std::move(scene));
    changed(true);
}

void QtPanel::animateScene(Scene scene, double duration) {
    timeline_.animateScene(std::move(scene), duration);
    startTicking();
    changed(true);
}

void QtPanel::startTicking() {
    if (ticker_.isPending()) {
        return;
    }
    ticker_ = dispatch_.every(frameInterval, [this] {
        // The last frame draws the end values, then the ticking stops.
        const bool more = animating();
        changed(timeline_.lastSceneAnimation() > 0);
        if (!more) {
            ticker_.cancel();
        }
    });
}

void QtPanel::underChanged() {
    backdropStale_ = true;
    changed(false);
}

void QtPanel::invalidate() {
    if (mapped() && !ui_.composited()) {
        // The compositor went away: the screen under the window shows the window itself now,
        // so the backdrop is read again once the window is off it.
        window_->hide();
        backdrop_ = {};
        backdropRect_ = {};
        ui_.watchUnder(false);
    }
    changed(true);
}

void QtPanel::changed(bool sceneChanged) {
    if (sceneChanged) {
        cacheValid_ = false;
    }
    // Several changes in one turn of the loop are drawn once.
    if (!preparing_.isPending()) {
        preparing_ = dispatch_.after(0, [this] { prepare(); });
    }
}

QSize QtPanel::deviceSize() const {
    const double ratio = window_->devicePixelRatio();
    return {static_cast<int>(std::lround(window_->width() * ratio)),
            static_cast<int>(std::lround(window_->height() * ratio))};
}

void QtPanel::prepare() {
    if (frame_.isEmpty()) {
        updateMapping();
        return;
    }
    const QSize size = deviceSize();
    if (!cacheValid_ || cache_.size() != size) {
        cache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        cache_.fill(Qt::transparent);
        QPainter painter(&cache_);
        paintScene(painter, presentedScene(), ui_.images());
        cacheValid_ = true;
    }
    if (ui_.composited()) {
        opaque_ = {};
        backdrop_ = {};
        backdropRect_ = {};
        nothingShown_ = false;
    } else {
        nothingShown_ = !showsAnything(cache_, alpha());
        if (mapped() && (backdropStale_ || rootRect() != backdropRect_)) {
            takeBackdrop();
        }
        opaque_ = opaqueView(cache_, alpha(), backdrop_, QtUi::background());
    }
    updateMapping();
    window_->update();
}

QRect QtPanel::rootRect() const {
    return ui_.nativeRect(frame_, 1);
}

void QtPanel::takeBackdrop() {
    const QRect rect = rootRect();
    backdropStale_ = false;
    QImage under = mapped() ? ui_.under(rect) : QImage();
    if (!under.isNull()) {
        backdrop_ = under.size() == deviceSize() ? std::move(under) : under.scaled(deviceSize());
        backdropRect_ = rect;
        return;
    }
    // Hidden just now, the window may still be on the server's screen.
    const auto hidden = mapped() ? 0u : static_cast<std::uint32_t>(window_->winId());
    const QImage fresh = ui_.snapshot(rect, hidden);
    // Shown already: where the panel covers the new place, the screen holds the panel itself.
    backdrop_ = mapped() && !backdropRect_.isEmpty()
                    ? movedBackdrop(fresh, backdrop_, backdropRect_.topLeft() - rect.topLeft())
                    : fresh;
    backdropRect_ = rect;
    if (!backdrop_.isNull() && backdrop_.size() != deviceSize()) {
        backdrop_ = backdrop_.scaled(deviceSize());
    }
}

void QtPanel::updateMapping() {
    const bool show = visible_ && !frame_.isEmpty() && (ui_.composited() || !nothingShown_);
    if (show && !mapped()) {
        window_->setGeometry(ui_.nativeRect(frame_, window_->devicePixelRatio()));
        if (!ui_.composited()) {
            ui_.watchUnder(true);
            // What lies under the panel now, read before the window covers it.
            backdropRect_ = {};
            takeBackdrop();
            opaque_ = opaqueView(cache_, alpha(), backdrop_, QtUi::background());
        }
        window_->show();
        ui_.placed(*window_, frame_);
        ui_.restack();
    } else if (!show && mapped()) {
        window_->hide();
        backdrop_ = {};
        backdropRect_ = {};
        ui_.watchUnder(false);
    }
}

void QtPanel::paint(QPainter& painter) {
    const QRectF target(0, 0, window_->width(), window_->height());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(target, Qt::transparent);
    if (ui_.composited()) {
        if (!cache_.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(std::clamp(alpha(), 0.0, 1.0));
            painter.drawImage(target, cache_);
        }
    } else if (!opaque_.isNull()) {
        painter.drawImage(target, opaque_);
    }
}

void QtPanel::mouse(const QMouseEvent& event, MouseAction action) {
    if (!visible_ || ignoresMouseEvents_ || !onMouse) {
        return;
    }
    MouseEventType type;
    if (action != MouseAction::motion) {
        if (event.button() != Qt::LeftButton) {
            return;
        }
        type = action == MouseAction::press ? MouseEventType::leftMouseDown
                                            : MouseEventType::leftMouseUp;
    } else if (event.buttons() & Qt::LeftButton) {
        type = MouseEventType::leftMouseDragged;
    } else if (acceptsMouseMoved_) {
        type = MouseEventType::mouseMoved;
    } else {
        return;
    }
    // The canvas's points are the screen's pixels.
    const double ratio = window_->devicePixelRatio();
    const Point point{event.position().x() * ratio, event.position().y() * ratio};
    // A copy: the handler may replace the callback.
    auto handler = onMouse;
    handler(type, point);
}

} // namespace vesk::qt
