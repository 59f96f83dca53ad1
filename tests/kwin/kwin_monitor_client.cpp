// A Wayland client with local monitors installed: one window; every monitored event of its
// own is written to standard output as "TYPE KEYCODE FLAGS [CHARACTERS]", and key downs of
// "d" are dropped (the window then reports no "window-key d"). "focused" once it has the focus.
#include "platform/kwin/local_monitors.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>

namespace {

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(200, 120, 40));
    }
    void focusInEvent(QFocusEvent*) override {
        std::printf("focused\n");
        std::fflush(stdout);
    }
    void keyPressEvent(QKeyEvent* event) override {
        std::printf("window-key %s\n", event->text().toLower().toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    vesk::kwin::LocalMonitors monitors;
    using namespace vesk;
    Subscription monitor =
        monitors.add(eventmask::keyDown | eventmask::flagsChanged | eventmask::leftMouseDown,
                     [](const MonitorEvent& event) {
                         std::printf("%d %u %llu %s\n", int(event.type), event.keyCode,
                                     static_cast<unsigned long long>(event.modifierFlags),
                                     event.charactersIgnoringModifiers.value_or("").c_str());
                         std::fflush(stdout);
                         return event.charactersIgnoringModifiers == "d" ? EventVerdict::drop
                                                                         : EventVerdict::pass;
                     });
    Window window;
    window.setTitle(QStringLiteral("Monitored"));
    window.resize(300, 200);
    window.show();
    return app.exec();
}
