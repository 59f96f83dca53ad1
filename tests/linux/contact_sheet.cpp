// vesk_contact_sheet: screenshots side by side with their captions in one PNG, for scripts/run's
// tour, so that a reader sees what each picture is meant to show.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextOption>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reads caption and image pairs from the command line, scales the images to one width and paints
// them in a two-column grid under a title, then saves the sheet as a PNG. All images are loaded
// before the sheet is made, because the tallest one sets the height of every row. The exit status
// is 2 for wrong arguments, 1 for an image that cannot be read or a sheet that cannot be saved,
// and 0 otherwise.
constexpr int columns = 2;
constexpr int thumbWidth = 720;
constexpr int captionHeight = 64;
constexpr int titleHeight = 56;
constexpr int padding = 16;

struct Shot {
    QString caption;
    QImage image;
};

} // namespace

int main(int argc, char** argv) {
    // The program name, OUT and TITLE make three, and each pair adds two, so a valid count is odd
    // and at least 5.
    if (argc < 5 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: vesk_contact_sheet OUT.png TITLE CAPTION IMAGE [CAPTION IMAGE]...\n");
        return 2;
    }
    // Drawing text needs the font database of a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to come before the application object, which chooses its platform plugin when
        // constructed. A value the caller has set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);

    std::vector<Shot> shots;
    int thumbHeight = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        QImage image(QString::fromLocal8Bit(argv[i + 1]));
        if (image.isNull()) {
            std::fprintf(stderr, "vesk_contact_sheet: %s cannot be read\n", argv[i + 1]);
            return 1;
        }
        image = image.scaledToWidth(thumbWidth, Qt::SmoothTransformation);
        thumbHeight = std::max(thumbHeight, image.height());
        shots.push_back({QString::fromUtf8(argv[i]), image});
    }

    // Rounds up, so that 3 shots give (3 + 1) / 2 = 2 rows.
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    const int cellHeight = thumbHeight + captionHeight;
    // One padding at the left and one after each column: 16 + 2 * 736 = 1488 pixels wide.
    QImage sheet(padding + columns * (thumbWidth + padding),
                 titleHeight + rows * (cellHeight + padding), QImage::Format_RGB32);
    sheet.fill(QColor(0x24, 0x27, 0x2e));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xf0, 0xf0, 0xf0));

    QFont title = painter.font();
    title.setPixelSize(24);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(padding, 0, sheet.width() - 2 * padding, titleHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(argv[2]));

    // The painter still holds the title's font, so the bold has to be taken back.
    QFont caption = painter.font();
    caption.setPixelSize(16);
    caption.setBold(false);
    painter.setFont(caption);
    QTextOption wrapped(Qt::AlignLeft | Qt::AlignTop);
    wrapped.setWrapMode(QTextOption::WordWrap);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const int x = padding + static_cast<int>(i % columns) * (thumbWidth + padding);
        const int y = titleHeight + static_cast<int>(i / columns) * (cellHeight + padding);
        painter.drawImage(x, y, shots[i].image);
        // Placed below the row's full image height and not the shot's own, so captions line up
        // under images of different heights.
        painter.drawText(QRectF(x, y + thumbHeight + 6, thumbWidth, captionHeight - 6),
                         shots[i].caption, wrapped);
    }
    // Ends the painting before the image is read for saving.
    painter.end();
    return sheet.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
