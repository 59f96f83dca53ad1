// vesk_x_screenshot: the whole screen of $DISPLAY as a PNG file, for scripts/run's tour.
#include "linux/x_probe.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

// Connects to the display named by DISPLAY, reads the root window's pixels through XProbe and
// saves them as a PNG at the path given as the only argument. It exits with 2 for wrong usage, 1
// for a failure and 0 once the image is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk_x_screenshot OUT.png\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        std::fprintf(stderr, "vesk_x_screenshot: DISPLAY is not set\n");
        return 1;
    }
    vesk::test::XProbe probe(display);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(probe.raw())).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const auto pixels = probe.pixels(0, 0, width, height);
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        std::fprintf(stderr, "vesk_x_screenshot: the screen cannot be read\n");
        return 1;
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores four bytes per pixel, as pixels does, so a row copies unchanged:
        // 1440 pixels are 5760 bytes.
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width,
                    std::size_t{4} * static_cast<std::size_t>(width));
    }
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
