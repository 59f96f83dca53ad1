// The application object's loop, launch and end.
#include "platform/linux/shell/qt_application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace vesk {

void QtApplication::runLoopFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000)), &loop,
                       &QEventLoop::quit);
    loop.exec();
}

void QtApplication::run() {
    if (exitStatus_) {
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (delegate_ != nullptr && !exitStatus_) {
            delegate_->applicationDidFinishLaunching();
        }
    });
    running_ = true;
    QCoreApplication::exec();
    running_ = false;
}

void QtApplication::terminate() {
    if (terminating_ || exitStatus_) {
        return;
    }
    terminating_ = true;
    if (delegate_ != nullptr) {
        delegate_->applicationWillTerminate();
    }
    exit(0);
}

void QtApplication::exit(int status) {
    if (exitStatus_) {
        return;
    }
    exitStatus_ = status;
    // Outside the loop Qt would still mark the thread as quitting, and every later wait of the
    // run loop would return at once.
    if (running_) {
        QCoreApplication::exit(status);
    }
}

} // namespace vesk
