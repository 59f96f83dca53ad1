// The settings window: placing, showing with the keyboard grab, hiding.
#include "platform/linux/settings/qt_settings_window.h"

#include "platform/linux/qt/qt_ui.h"
#include "platform/linux/settings/settings_view.h"

#include <QBitmap>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace vesk::qt {
namespace {

/// The view's rounded shape as a window mask.
QRegion roundedRegion(QSize size) {
    QBitmap bitmap(size);
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    // The bitmap has one bit per pixel, so an edge pixel is either in the window or out of it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 18, 18);
    painter.fillPath(path, Qt::color1);
    // Painting must be finished before the bitmap is read to make the region.
    painter.end();
    return QRegion(bitmap);
}

} // namespace

QtSettingsWindow::QtSettingsWindow(QtUi& ui, std::function<void()> quit, RunningIcon runningIcon)
    : ui_(ui)
    , quit_(std::move(quit))
    , runningIcon_(std::move(runningIcon))
    , window_(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                     Qt::WindowStaysOnTopHint |
                                                     Qt::X11BypassWindowManagerHint)) {
    window_->setObjectName(QStringLiteral("settings"));
    window_->setWindowTitle(QString::fromStdString(ui.uniqueTitle("Vesk settings")));
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QtSettingsWindow::~QtSettingsWindow() {
    ui_.setTopWindow(nullptr);
    releaseKeys();
}

void QtSettingsWindow::setContent(SettingsModel& model, std::optional<double> maxHeight) {
    auto* view = new SettingsView(model, maxHeight, quit_, runningIcon_);
    if (view_ != nullptr) {
        // Later: the old view's own control may be what led here.
        window_->layout()->removeWidget(view_);
        view_->hide();
        view_->deleteLater();
    }
    view_ = view;
    window_->layout()->addWidget(view_);
    fit();
}

Size QtSettingsWindow::fittingSize() const {
    if (view_ == nullptr) {
        return {0, 0};
    }
    const QSize hint = view_->sizeHint();
    return {static_cast<double>(hint.width()), static_cast<double>(hint.height())};
}

void QtSettingsWindow::setFrame(const Rect& frame) {
    frame_ = frame;
    window_->setGeometry(ui_.nativeRect(frame, window_->devicePixelRatioF()));
    fit();
    if (window_->isVisible() && window_->windowHandle() != nullptr) {
        ui_.placed(*window_->windowHandle(), frame_);
    }
}

void QtSettingsWindow::fit() {
    // An empty size would give an empty bitmap and no shape to cut.
    if (window_->size().isEmpty()) {
        return;
    }
    window_->setMask(roundedRegion(window_->size()));
}

void QtSettingsWindow::makeKeyAndOrderFront() {
    window_->show();
    if (window_->windowHandle() != nullptr) {
        ui_.placed(*window_->windowHandle(), frame_);
    }
    ui_.setTopWindow(window_->windowHandle());
    window_->raise();
    // Showing maps the window before the grab request reaches the server, so it is viewable.
    // The server's grab only: Qt's own keyboard grab (QWidget::grabKeyboard) would hand every
    // key to the window itself, never to the control that has the focus (a slider's arrows).
    grabbed_ =
        window_->windowHandle() != nullptr && window_->windowHandle()->setKeyboardGrabEnabled(true);
}

void QtSettingsWindow::releaseKeys() {
    if (grabbed_ && window_->windowHandle() != nullptr) {
        window_->windowHandle()->setKeyboardGrabEnabled(false);
    }
    grabbed_ = false;
}

void QtSettingsWindow::orderOut() {
    releaseKeys();
    window_->hide();
}

bool QtSettingsWindow::underPointer() const {
    // Visibility is tested first because a hidden window keeps its last geometry.
    return window_->isVisible() && window_->geometry().contains(QCursor::pos(window_->screen()));
}

bool QtSettingsWindow::isVisible() const {
    return window_->isVisible();
}

} // namespace vesk::qt
