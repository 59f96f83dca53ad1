// Fake desktop, icons, rendering and PNG output for the Qt UI tests.
#include "linux/ui_support.h"

#include "platform/linux/qt/scene_painter.h"
#include "scene/scene.h"

#include <QDir>
#include <QPainter>
#include <cstdlib>

namespace vesk::test {

// Searches with find rather than indexing, so an id that no test registered gives a null QImage
// and adds no entry to the map.
QImage FakeUiDesktop::icon(Image image) {
    auto it = icons.find(image.id);
    return it == icons.end() ? QImage() : it->second;
}

QImage testIcon(const QColor& color, char letter) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill the border and the cut corners
    // would show garbage.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);
    QFont font = p.font();
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    // The pen was switched off to keep an outline off the square; text is drawn with the pen, so
    // it has to be set again.
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, QString(QChar(letter)));
    return icon;
}

QImage render(const Scene& scene, int width, int height, const qt::ImageSource& images,
              bool shadows) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    qt::paintScene(painter, scene, images, qt::PaintOptions{shadows});
    return image;
}

QImage onBackdrop(const QImage& image, const QColor& background, bool windows) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(background);
    QPainter p(&result);
    if (!windows) {
        p.drawImage(0, 0, image);
        return result;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 238, 242));
    // Both rectangles scale with the image: at 1440 points wide they span about 72 to 677 and 749
    // to 1368, leaving backdrop between them. They are painted before the image so that it blends
    // over them.
    p.drawRect(QRectF(image.width() * 0.05, image.height() * 0.08, image.width() * 0.42,
                      image.height() * 0.8));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(image.width() * 0.52, image.height() * 0.12, image.width() * 0.43,
                      image.height() * 0.75));
    p.drawImage(0, 0, image);
    return result;
}

std::string writePng(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(VESK_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + "/" + QString::fromStdString(name) + ".png";
    // The result of mkpath is not checked; if the folder could not be made, save fails and the
    // empty string reports it.
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    // The limit is inclusive: with a tolerance of 12, 236 against 248 passes and 236 against 249
    // does not.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace vesk::test
