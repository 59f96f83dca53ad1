// A Qt application for the tests and a bounded event-loop run.
#include "linux/qt_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

// Fontconfig keeps its caches until the process ends, which the leak checker would report for
// every test that draws text; so does libdbus, which a QApplication's platform theme opens.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}

namespace vesk::test {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "linux_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        // Panels need a GUI application. Off screen: the caller's DISPLAY is never used; tests
        // that show panels on their own X server make an xcb one before this runs.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Kept to the end of the process: destroying it among static destructors would run
        // after Qt's own globals are gone.
        new QGuiApplication(argc, argv);
    }
}

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    ensureApplication();
    QCoreApplication::processEvents();
    if (condition()) {
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || std::chrono::steady_clock::now() >= deadline) {
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    return held;
}

void spinPending() {
    ensureApplication();
    QCoreApplication::processEvents();
}

} // namespace vesk::test
