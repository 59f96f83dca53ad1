// A Wayland client for the KWin tests: one window of a given title, app id and size, painted
// one colour, shown maximized when asked. Its standard input takes "title TEXT" and "quit".
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

class Window final : public QRasterWindow {
protected:
    // Said once, so that a window KWin never lists can be told from one never shown.
    void exposeEvent(QExposeEvent* event) override {
        if (!shown_ && isExposed()) {
            shown_ = true;
            std::cerr << "shown " << width() << "x" << height() << std::endl;
        }
        QRasterWindow::exposeEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(40, 120, 200));
    }

private:
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr
            << "usage: kwin_test_client TITLE APP-ID WIDTH HEIGHT [MIN-W MIN-H [maximized]]\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[2]));
    Window window;
    window.setTitle(QString::fromUtf8(argv[1]));
    window.resize(std::stoi(argv[3]), std::stoi(argv[4]));
    if (argc >= 7) {
        window.setMinimumSize(QSize(std::stoi(argv[5]), std::stoi(argv[6])));
    }
    if (argc >= 8 && std::string(argv[7]) == "maximized") {
        window.showMaximized();
    } else {
        window.show();
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QGuiApplication::quit();
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end = buffer.find('\n'); end != std::string::npos;
             end = buffer.find('\n')) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line.rfind("title ", 0) == 0) {
                window.setTitle(QString::fromStdString(line.substr(6)));
            } else if (line == "quit") {
                QGuiApplication::quit();
            }
        }
    });
    return QGuiApplication::exec();
}
