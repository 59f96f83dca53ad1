// Every part of the settings view: texts, controls and bindings, in the order shown.
#include "platform/linux/settings/settings_sections.h"

#include "overlays/status_icon.h"
#include "platform/linux/settings/app_entry.h"
#include "platform/linux/settings/key_names.h"
#include "platform/linux/settings/settings_style.h"
#include "platform/linux/settings/settings_widgets.h"
#include "platform/linux/tray/template_painter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk::qt::settingsview {

using namespace settingsstyle;

namespace {

// Builds the settings view's parts as plain widget trees from the model's present values. Small
// helpers make the layouts, labels and buttons; each public builder combines them and returns a
// widget without a parent, which the caller has to place or own. Handlers hold the model by
// reference, so it must outlive the widgets, and copy what they need of Parts, which may go once
// the builder returns. Switches and tiles change the model inside apply; the spacing sliders write
// to it directly and bracket a drag with sliding.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The style's default margins and spacing are cleared because the fixed widths below, such as
// fifthOfSection, count only the paddings set by hand.
template <typename Layout>
Layout* bare(int spacing) {
    auto* layout = new Layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// setLayout gives the widget ownership of the layout and reparents the widgets already in it, so
// from here the whole branch lives and dies with the returned widget.
QWidget* holding(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

/// A title in callout over a detail in 11, secondary, 1 point apart.
QLayout* titled(const Parts& parts, const QString& title, const QString& detail,
                double titleSize = callout) {
    auto* column = bare<QVBoxLayout>(1);
    column->addWidget(label(title, titleSize, FontWeight::regular, primary(parts.palette)));
    column->addWidget(label(detail, 11, FontWeight::regular, secondary(parts.palette), true));
    return column;
}

/// A symbol centred in a 40 × 28 box of the primary colour at 0.08.
QWidget* symbolBox(const Parts& parts, const std::string& name, double size, FontWeight weight) {
    // The fixed size keeps the titles of different rows starting at the same x although their
    // symbols differ in size, 15 for the direction row and 17 for the haptics row.
    auto* box = new RoundedBox(6, primary(parts.palette, 0.08));
    box->setFixedSize(40, 28);
    auto* layout = bare<QHBoxLayout>(0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(new SymbolView(name, size, navy, weight));
    box->setLayout(layout);
    return box;
}

// A borderless text button. The action runs directly on a click, not through apply, so a caller
// whose action changes what the view shows wraps it itself, as the command section does.
QPushButton* plainButton(const QString& text, double size, FontWeight weight, const QColor& color,
                         std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(font(size, weight));
    button->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the colour's alpha in the style sheet; the default name format would drop it
    // and draw secondary text at full strength.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
    QObject::connect(button, &QPushButton::clicked, button,
                     [action = std::move(action)] { action(); });
    return button;
}

/// A small bordered button; prominent ones are filled with the tint.
QPushButton* smallButton(const QString& text, const QColor& tint, bool prominent,
                         std::function<void()> action) {
    auto* button = new QPushButton(text);
    button->setFont(font(11));
    button->setCursor(Qt::PointingHandCursor);
    // The tint matters only for a prominent button. Others get no style sheet and so keep the
    // border and colours of the widget style.
    if (prominent) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                             "none; border-radius: 5px; padding: 3px 8px; }")
                                  .arg(tint.name()));
    }
    QObject::connect(button, &QPushButton::clicked, button,
                     [action = std::move(action)] { action(); });
    return button;
}

// A switch whose changes reach the model through apply. The initial state goes in through the
// constructor, before the connection exists, so building the view cannot set off a change.
Switch* boundSwitch(const Parts& parts, bool on, std::function<void(bool)> set) {
    auto* control = new Switch(on);
    QObject::connect(
        control, &QAbstractButton::toggled, control,
        [apply = parts.apply, set = std::move(set)](bool value) { apply([&] { set(value); }); });
    return control;
}

/// A row of a pictogram, a titled text, a spacer and a switch.
QWidget* switchRow(const Parts& parts, QWidget* pictogram, const QString& title,
                   const QString& detail, bool on, std::function<void(bool)> set) {
    auto* row = bare<QHBoxLayout>(10);
    row->addWidget(pictogram);
    // The stretch of 1 gives the text all spare width, which holds the switch at the right edge
    // whatever the length of the title.
    row->addLayout(titled(parts, title, detail), 1);
    row->addWidget(boundSwitch(parts, on, std::move(set)));
    return holding(row);
}

// Draws the application's icon in code: the status icon's template in white on a navy rounded
// square. The corner radius is 0.22 of the side, 7.92 for a side of 36.
QPixmap ownIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the rounded path leaves the corners unpainted, so
    // they must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    painter.fillPath(path, navy);
    // Two thirds of the side, in whole pixels, with the rest split evenly: a side of 36 gives a 24
    // pixel glyph drawn at offset 6.
    const int inner = side * 2 / 3;
    painter.drawImage((side - inner) / 2, (side - inner) / 2,
                      renderTemplate(StatusIcon::image(false), Qt::white, inner));
    return QPixmap::fromImage(image);
}

// The banner shared by the permission and update notices. One tint colours the symbol, the button
// and, at 0.12, the background; the action runs directly on a click.
QWidget* notice(const Parts& parts, const std::string& symbol, const QColor& tint,
                const QString& title, const QString& detail, const QString& buttonText,
                std::function<void()> action) {
    auto* box = new RoundedBox(12, withOpacity(tint, 0.12));
    auto* row = bare<QHBoxLayout>(10);
    row->setContentsMargins(10, 10, 10, 10);
    row->addWidget(new SymbolView(symbol, title2, tint), 0, Qt::AlignVCenter);
    row->addLayout(titled(parts, title, detail), 1);
    row->addWidget(smallButton(buttonText, tint, true, std::move(action)), 0, Qt::AlignVCenter);
    box->setLayout(row);
    return box;
}

/// A grid of tiles in equal columns, 6 points apart.
QGridLayout* tileGrid(int columns) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    // Each column gets the same stretch, even one that no tile lands in, so a lone tile in a grid
    // of four stays a quarter wide instead of filling the row.
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    return grid;
}

/// One of five tiles 6 points apart inside a section: what is left of 372 points after the
/// view's and the section's padding.
constexpr double fifthOfSection = (372.0 - 2 * 14 - 2 * 12 - 4 * 6) / 5;

/// The width a one-line label of text takes in a font (what its size hint asks for).
int textWidth(const QString& text, const QFont& font) {
    // The rectangle is far larger than these labels so that it does not limit the measurement;
    // centring moves the result but leaves its width alone.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 4000, 400), Qt::AlignCenter, text).width();
}

/// The size, from `size` down to `least` of it in twentieths, at which text fits width; the
/// smallest when none does.
double fittingSize(const QString& text, double size, FontWeight weight, double width,
                   double least) {
    double chosen = size;
    // For size 10 and least 0.8 the sizes tried are 10, 9.5, 9, 8.5 and 8. The 1e-9 lets the last
    // step through when repeated subtraction lands just off 8. The size is returned even if the
    // text is still too wide at the end, so a caller that must not overflow measures again, as
    // shortcutLine does.
    while (chosen - size * 0.05 >= size * least - 1e-9 &&
           textWidth(text, font(chosen, weight)) > width) {
        chosen -= size * 0.05;
    }
    return chosen;
}

/// A label of one line whose font shrinks, down to 0.85 of the size, until the text fits the
/// width.
QLabel* shrinkingLabel(const QString& text, double size, const QColor& color, double width) {
    // The size is settled once, from the text and width given here; a text still too wide at 0.85
    // is kept whole. At size 11 the steps are 11, 10.45, 9.9 and 9.35.
    QLabel* l = label(text, fittingSize(text, size, FontWeight::regular, width, 0.85),
                      FontWeight::regular, color);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

/// The shortcut line of a command tile, on its capsule. The sans-serif faces of X desktops are
/// wider than the line was made for: the capsule's padding gives way first, then the font
/// shrinks, down to 0.8; only a text that fits in none of these is cut short (with the whole of
/// it as the tile's tooltip).
QWidget* shortcutLine(Tile& tile, const QString& text, bool editing) {
    // 59.2 is cut to 59 whole pixels. The text may take 57 of them, which leaves at least 1 on
    // either side for the capsule.
    const int room = static_cast<int>(fifthOfSection);
    const int padding = editing ? 5 : 1;
    const FontWeight weight = editing ? FontWeight::semibold : FontWeight::regular;
    // Measured with the same weight the label will use: the semibold of editing runs wider, so one
    // shortcut can need a smaller size while editing than otherwise.
    const double size = fittingSize(text, 10, weight, room - 2, 0.8);
    const QFont chosen = font(size, weight);
    QString shown = text;
    // Reached only when even the smallest size is too wide. The text is then cut to 55, 2 under
    // the limit, and the tile's tooltip carries the whole of it.
    if (textWidth(text, chosen) > room - 2) {
        shown = QFontMetrics(chosen).elidedText(text, Qt::ElideRight, room - 4);
        tile.setToolTip(text);
    }
    // Half of what the text leaves, held between 1 and the wished padding. While editing, a text
    // 45 wide gives 7, cut to 5; one of 53 gives 3; one of 57 gives 1. Outside editing both bounds
    // are 1. An empty text keeps the full padding.
    const int side = std::clamp((room - textWidth(shown, chosen)) / 2, 1, padding);

    auto* capsule = new RoundedBox(100, editing ? withOpacity(tile.foreground(), 0.1)
                                                : QColor(Qt::transparent));
    // Lets clicks on the capsule through to the tile beneath it, which carries the action.
    capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* padded = bare<QHBoxLayout>(0);
    padded->setContentsMargins(side, 1, side, 1);
    QLabel* line = label(shown, size, weight, withOpacity(tile.foreground(), editing ? 1 : 0.6));
    line->setObjectName(QStringLiteral("shortcut"));
    padded->addWidget(line);
    capsule->setLayout(padded);
    return capsule;
}

// The content of an application tile: icon with a corner symbol, name, and a caption saying what a
// click does. It only displays; the tile around it acts.
QWidget* appBadge(const Parts& parts, const std::string& applicationId, const std::string& symbol,
                  const QString& caption, const QColor& foreground) {
    // runningIcon may be empty, so it is tested before the call; appEntry then gets a null image,
    // the same as for an application that is not running.
    const AppEntry entry =
        appEntry(applicationId, parts.runningIcon ? parts.runningIcon(applicationId) : QImage());
    auto* column = bare<QVBoxLayout>(3);
    column->setContentsMargins(4, 0, 4, 0);
    column->setAlignment(Qt::AlignHCenter);

    // The icon with its corner symbol: the symbol's box flush with the icon's top-right corner,
    // then moved 4 right and 3 up.
    constexpr int side = 28;
    constexpr int mark = 14; // the 11-point symbol on its white circle
    auto* iconArea = new QWidget;
    // 36 × 31: the icon's 28 plus 4 on both sides across, and 3 above. The equal sides keep the
    // icon itself centred in the tile, while the right and top strips hold the part of the symbol
    // that sticks out.
    iconArea->setFixedSize(side + 8, side + 3);
    iconArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* icon = new QLabel(iconArea);
    icon->setGeometry(4, 3, side, side);
    icon->setObjectName(QStringLiteral("badgeIcon"));
    icon->setAlignment(Qt::AlignCenter);
    // Keeps the aspect ratio, so an icon that is not square is smaller than 28 one way and the
    // label's alignment centres it.
    icon->setPixmap(QPixmap::fromImage(
        entry.icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto* corner = new RoundedBox(mark / 2.0, Qt::white, iconArea);
    // x comes to 4 + 28 + 4 - 14 = 22, so the circle spans 22 to 36 and ends at the area's right
    // edge, 4 past the icon's edge at 32. At y 0 it starts 3 above the icon's top.
    corner->setGeometry(4 + side + 4 - mark, 0, mark, mark);
    auto* symbolMark = new SymbolView(symbol, 11, navy, FontWeight::regular, corner);
    symbolMark->setGeometry(1, 1, mark - 2, mark - 2);
    column->addWidget(iconArea, 0, Qt::AlignHCenter);

    // One line: a name wider than the tile is cut short with an ellipsis.
    constexpr double nameWidth = (372.0 - 2 * 14 - 2 * 12 - 3 * 6) / 4 - 8;
    // The limit is (372 - 28 - 24 - 18) / 4 - 8 = 67.5: a quarter of the section's inner width
    // after the three gaps, less this column's own margins of 4 on each side. It has to follow any
    // change to those margins or to the four columns of the excluded grid.
    const QString shown = QFontMetricsF(font(11)).elidedText(entry.name, Qt::ElideRight, nameWidth);
    QLabel* name = label(shown, 11, FontWeight::regular, foreground);
    name->setToolTip(entry.name);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name, 0, Qt::AlignHCenter);
    QLabel* under = label(caption, 10, FontWeight::regular, withOpacity(foreground, 0.65));
    under->setAlignment(Qt::AlignCenter);
    column->addWidget(under, 0, Qt::AlignHCenter);
    return holding(column);
}

} // namespace

// The top row: icon, name with status, and the main switch. The status text of the model is shown
// only while it is running; a paused model gets a fixed text, and a failed save adds an orange
// line below either.
QWidget* header(const Parts& parts) {
    const SettingsModel& model = parts.model;
    auto* row = bare<QHBoxLayout>(10);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(36, 36);
    icon->setPixmap(ownIcon(36));
    row->addWidget(icon);
    auto* column = bare<QVBoxLayout>(1);
    column->addWidget(
        label(QStringLiteral("Vesk"), headline, FontWeight::semibold, primary(parts.palette)));
    column->addWidget(
        label(model.running ? QString::fromStdString(model.status) : QStringLiteral("Duraklatıldı"),
              11, FontWeight::regular, secondary(parts.palette)));
    if (model.saveFailed) {
        QLabel* failure = label(QString::fromStdString(settingsnote::cannotSave()), 11,
                                FontWeight::medium, orange, true);
        failure->setObjectName(QStringLiteral("saveFailed"));
        column->addWidget(failure);
    }
    row->addLayout(column, 1);
    // The local model is const, so the handler takes its reference from parts.model to be able to
    // write. The reference binds to the model itself and stays valid after parts is gone. The
    // field is set before setRunning is called, an order the other switches here share.
    row->addWidget(boundSwitch(parts, model.running, [&model = parts.model](bool on) {
        model.running = on;
        model.setRunning(on);
    }));
    return holding(row);
}

// Built from fixed texts, without looking at the model: whether the permission is missing is for
// the caller to decide.
QWidget* permissionNotice(const Parts& parts) {
    return notice(parts, "exclamationmark.triangle.fill", orange,
                  QStringLiteral("Erişilebilirlik izni gerekli"),
                  QStringLiteral("Vesk pencereleri taşıyabilmek için izin bekliyor."),
                  QStringLiteral("Ayarları aç"),
                  [&model = parts.model] { model.openAccessibility(); });
}

// model.update must hold a value when this is called, since the version is read without a test.
// The caller checks that first.
QWidget* updateNotice(const Parts& parts) {
    return notice(parts, "arrow.down.circle.fill", navy,
                  QStringLiteral("Yeni sürüm: ") +
                      QString::fromStdString(parts.model.update->version),
                  QStringLiteral("İndirip eskisinin üstüne sürükle."), QStringLiteral("İndir"),
                  [&model = parts.model] { model.openUpdate(); });
}

// Wraps a part's content in a titled box and takes ownership of it. The title also goes into the
// object name, so changing or translating a title changes the name the box is found by.
QWidget* section(const Parts& parts, const QString& title, QWidget* content) {
    auto* box = new RoundedBox(14, primary(parts.palette, 0.045));
    box->setObjectName(QStringLiteral("section:") + title);
    auto* column = bare<QVBoxLayout>(8);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(label(title, 13, FontWeight::semibold, primary(parts.palette)));
    column->addWidget(content);
    box->setLayout(column);
    return box;
}

// The choice of the held key, the swipe direction, and the switches for three fingers and haptics.
// Whatever is selected is read from the model while building; the handlers update the model inside
// apply and leave the existing tiles alone.
QWidget* gestureSection(const Parts& parts) {
    SettingsModel& model = parts.model;
    auto* column = bare<QVBoxLayout>(8);

    auto* choices = bare<QHBoxLayout>(6);
    // 59.2 - 4 = 55.2, the width within which a caption has to fit before its font shrinks.
    const double tileText = fifthOfSection - 4;
    for (const GestureChoice choice : GestureChoice::allCases()) {
        // choice is captured by value because the handler runs long after the loop variable is
        // gone. The field is written before choose is called, so choose already finds the new
        // value in the model.
        auto* tile = new Tile(model.choice == choice, [&model, apply = parts.apply, choice] {
            apply([&] {
                model.choice = choice;
                model.choose(choice);
            });
        });
        tile->content().setSpacing(2);
        QLabel* symbol = label(keyName(choice), 15, FontWeight::semibold, tile->foreground());
        symbol->setAlignment(Qt::AlignCenter);
        QLabel* caption = shrinkingLabel(qs(choice.caption()), 10,
                                         withOpacity(tile->foreground(), 0.75), tileText);
        tile->content().addWidget(symbol);
        tile->content().addWidget(caption);
        choices->addWidget(tile, 1);
    }
    column->addLayout(choices);

    // off names no key to hold, so it gets a sentence of its own; the other choices put their key
    // name in front, for example "Super tuşunu tut, iki parmakla kaydır." for fn.
    column->addWidget(
        label(model.choice == GestureChoice::off
                  ? QStringLiteral("İki parmakla geçiş kapalı.")
                  : keyName(model.choice) + QStringLiteral(" tuşunu tut, iki parmakla kaydır."),
              11, FontWeight::regular, secondary(parts.palette), true));

    auto* direction = bare<QHBoxLayout>(10);
    direction->addWidget(symbolBox(parts, "arrow.up.arrow.down", 15, FontWeight::semibold));
    direction->addLayout(titled(parts, QStringLiteral("Kaydırma yönü"),
                                QStringLiteral("Yukarı kaydırınca gelen kart (iki ve üç parmak).")),
                         1);
    column->addLayout(direction);

    auto* reversed = bare<QHBoxLayout>(6);
    // false comes first, so the next card is on the left and the previous card on the right. Both
    // tiles show an upward arrow, because the question is which card an upward swipe brings.
    for (const bool value : {false, true}) {
        auto* tile = new Tile(model.reversed == value, [&model, apply = parts.apply, value] {
            apply([&] {
                model.reversed = value;
                model.setReversed(value);
            });
        });
        auto* line = bare<QHBoxLayout>(6);
        line->setAlignment(Qt::AlignCenter);
        line->addWidget(new SymbolView("arrow.up", 13, tile->foreground(), FontWeight::semibold));
        line->addWidget(
            label(value ? QStringLiteral("Önceki kart") : QStringLiteral("Sonraki kart"), callout,
                  FontWeight::regular, tile->foreground()));
        tile->content().addLayout(line);
        reversed->addWidget(tile, 1);
    }
    column->addLayout(reversed);

    column->addWidget(switchRow(parts, new Trackpad, QStringLiteral("Üç parmakla da geç"),
                                QStringLiteral("Tuşsuz, üç parmakla kaydır."), model.threeFingers,
                                [&model](bool on) {
                                    model.threeFingers = on;
                                    model.setThreeFingers(on);
                                }));
    column->addWidget(switchRow(parts, symbolBox(parts, "hand.tap", 17, FontWeight::regular),
                                QStringLiteral("Trackpad titreşimi"),
                                QStringLiteral("Her kart geçişinde hafif bir tık."), model.haptics,
                                [&model](bool on) {
                                    model.haptics = on;
                                    model.setHaptics(on);
                                }));
    return holding(column);
}

// Three sliders over a live preview. The preview and the rows end up under the same parent, so the
// handlers can hold the preview as a plain pointer.
QWidget* spacingSection(const Parts& parts) {
    SettingsModel& model = parts.model;
    auto* column = bare<QVBoxLayout>(8);
    auto* preview = new SpacingPreview(model.gap, model.margin, model.marginY);
    column->addWidget(preview);

    // A pointer to member lets one loop build all three rows, each reading and writing its own
    // field of the model.
    struct Row {
        QString title;
        double SettingsModel::*field;
        double maximum;
    };
    const Row rows[] = {
        {QStringLiteral("Pencereler arası"), &SettingsModel::gap, 80},
        {QStringLiteral("Yatay kenar (sol, sağ)"), &SettingsModel::margin, 120},
        {QStringLiteral("Dikey kenar (üst, alt)"), &SettingsModel::marginY, 120},
    };
    for (const Row& row : rows) {
        // field is copied out of the row, since the rows array is gone when the slider moves. The
        // handler stores the one value, then passes all three on, because setSpacing takes them
        // together: moving the gap to 24 sends 24 with the margins as they stand. It does not use
        // apply, so it also brings the preview up to date itself.
        auto* slider = new SliderRow(row.title, model.*row.field, row.maximum,
                                     [&model, preview, field = row.field](double value) {
                                         model.*field = value;
                                         model.setSpacing(model.gap, model.margin, model.marginY);
                                         preview->set(model.gap, model.margin, model.marginY);
                                     });
        // Marks the start and end of a drag with the pointer. Arrow keys change the value without
        // these signals, so such a change comes through the value handler alone.
        QObject::connect(&slider->slider(), &QSlider::sliderPressed, slider,
                         [sliding = parts.sliding] { sliding(true); });
        QObject::connect(&slider->slider(), &QSlider::sliderReleased, slider,
                         [sliding = parts.sliding] { sliding(false); });
        column->addWidget(slider);
    }
    column->addWidget(label(QStringLiteral("Varsayılan. ") + keyName(GestureChoice::fn) +
                                QStringLiteral(" basılıyken ekranda sürükleyerek her kartı ayrı "
                                               "ayarlayabilirsin."),
                            11, FontWeight::regular, secondary(parts.palette), true));
    return holding(column);
}

// A grid of the card commands with their shortcuts. Outside editing a tile runs its command; while
// editing, the same tile starts recording a new shortcut for it.
QWidget* commandSection(const Parts& parts) {
    SettingsModel& model = parts.model;
    auto* column = bare<QVBoxLayout>(8);
    QGridLayout* grid = tileGrid(5);
    const double titleWidth = fifthOfSection - 4;
    int index = 0;
    for (const CardCommand command : CardCommand::allCases()) {
        // When nothing is being recorded the comparison is false for every command, so no tile is
        // highlighted.
        const bool recordingThis = model.recording == command;
        // The mode is read from the model at the moment of the click, not when the tile is built.
        auto* tile = new Tile(recordingThis, [&model, apply = parts.apply, command] {
            apply([&] {
                if (model.editingShortcuts) {
                    model.startRecording(command);
                } else {
                    model.command(command);
                }
            });
        });
        tile->setObjectName(QStringLiteral("command:") + qs(command.rawValue()));
        tile->content().setSpacing(3);
        tile->content().addWidget(
            new SymbolView(std::string(command.symbol()), 15, tile->foreground()), 0,
            Qt::AlignHCenter);
        tile->content().addWidget(
            shrinkingLabel(qs(command.title()), 11, tile->foreground(), titleWidth));

        QString line;
        // Recording wins over a stored shortcut, so the old keys give way to the prompt while a
        // new press is awaited. A command in neither case keeps an empty line, and its capsule is
        // added all the same.
        if (recordingThis) {
            line = QStringLiteral("Tuşa bas…");
        } else if (const auto entry = model.shortcuts.find(command);
                   entry != model.shortcuts.end()) {
            line = withKeyNames(entry->second.label());
        }
        tile->content().addWidget(shortcutLine(*tile, line, model.editingShortcuts), 0,
                                  Qt::AlignHCenter);
        // Fills row by row: index 7 lands in row 1, column 2. The 5 has to match the columns of
        // tileGrid above and the fifth that the text widths are worked out from.
        grid->addWidget(tile, index / 5, index % 5);
        ++index;
    }
    column->addLayout(grid);

    if (model.shortcutNote) {
        column->addWidget(label(withKeyNames(*model.shortcutNote), 11, FontWeight::regular,
                                secondary(parts.palette), true));
    }

    auto* row = bare<QHBoxLayout>(8);
    if (model.editingShortcuts) {
        row->addWidget(plainButton(
            QStringLiteral("Varsayılanlar"), 12, FontWeight::regular, secondary(parts.palette),
            [&model, apply = parts.apply] { apply([&] { model.resetShortcuts(); }); }));
    }
    // The stretch holds the toggle at the right edge whether or not the reset button stands on the
    // left.
    row->addStretch(1);
    row->addWidget(plainButton(
        model.editingShortcuts ? QStringLiteral("Bitti") : QStringLiteral("Kısayolları değiştir"),
        12, FontWeight::medium, parts.palette.palette().color(QPalette::Link),
        [&model, apply = parts.apply] {
            // One handler both opens and ends editing. It first drops the awaited command and the
            // note and turns recording off, so that leaving in the middle of a recording does not
            // keep the model waiting for a key, and only then flips the mode.
            apply([&] {
                model.recording.reset();
                model.shortcutNote.reset();
                model.setRecording(false);
                model.editingShortcuts = !model.editingShortcuts;
            });
        }));
    column->addLayout(row);
    return holding(column);
}

// Tiles for the excluded applications, where a click takes them back, followed by one that
// excludes the application in front. All of them share a running index into a grid of four
// columns.
QWidget* excludedSection(const Parts& parts) {
    SettingsModel& model = parts.model;
    auto* column = bare<QVBoxLayout>(8);
    QGridLayout* grid = tileGrid(4);
    int index = 0;
    const auto place = [&](Tile* tile) {
        grid->addWidget(tile, index / 4, index % 4);
        ++index;
    };
    for (const std::string& applicationId : model.excluded) {
        // The id is captured as a copy: the loop's reference points into model.excluded, whose
        // element may be gone once setExcluded has changed the list.
        auto* tile = new Tile(false, [&model, apply = parts.apply, applicationId] {
            apply([&] { model.setExcluded(applicationId, false); });
        });
        tile->setToolTip(QStringLiteral("Kartlara geri al"));
        tile->content().addWidget(appBadge(parts, applicationId, "plus.circle.fill",
                                           QStringLiteral("Kartlara al"), tile->foreground()));
        place(tile);
    }
    // The front application gets a tile only when there is one and it is not already excluded;
    // otherwise it would stand in the grid twice with opposite actions.
    if (model.frontApp && std::find(model.excluded.begin(), model.excluded.end(),
                                    *model.frontApp) == model.excluded.end()) {
        const std::string front = *model.frontApp;
        auto* tile = new Tile(false, [&model, apply = parts.apply, front] {
            apply([&] { model.setExcluded(front, true); });
        });
        tile->setToolTip(QStringLiteral("Öndeki uygulamayı kartlara alma"));
        tile->content().addWidget(appBadge(parts, front, "minus.circle.fill",
                                           QStringLiteral("Dışla"), tile->foreground()));
        place(tile);
    }
    // Until addLayout takes it, the grid has no owner, so an unused one is deleted here. Leaving
    // it out also saves the column an empty entry with its spacing of 8.
    if (index > 0) {
        column->addLayout(grid);
    } else {
        delete grid;
    }
    // Depends on the excluded list alone, not on the grid: with nothing excluded and an
    // application in front, the hint stands below that one tile.
    if (model.excluded.empty()) {
        column->addWidget(label(QStringLiteral("Bütün uygulamalar kartlarda. Boyutu sabit bir "
                                               "uygulamayı (ör. Sistem Ayarları) öndeyken "
                                               "buradan dışlayabilirsin."),
                                11, FontWeight::regular, secondary(parts.palette), true));
    }
    return holding(column);
}

// The switch for automatic checks, and a button for checking at once with the latest note beside
// it. The button calls checkNow directly, outside apply.
QWidget* updateSection(const Parts& parts) {
    SettingsModel& model = parts.model;
    auto* column = bare<QVBoxLayout>(8);
    auto* automatic = bare<QHBoxLayout>(8);
    automatic->addWidget(label(QStringLiteral("Yeni sürümleri otomatik denetle"), callout,
                               FontWeight::regular, primary(parts.palette)),
                         1);
    automatic->addWidget(boundSwitch(parts, model.autoUpdate, [&model](bool on) {
        model.autoUpdate = on;
        model.setAutoUpdate(on);
    }));
    column->addLayout(automatic);

    auto* now = bare<QHBoxLayout>(10);
    now->addWidget(
        smallButton(QStringLiteral("Şimdi denetle"), navy, false, [&model] { model.checkNow(); }));
    // With no note yet the label is empty; the stretch after it keeps the button and note together
    // at the left.
    now->addWidget(label(QString::fromStdString(model.updateNote.value_or("")), 11,
                         FontWeight::regular, secondary(parts.palette)));
    now->addStretch(1);
    column->addLayout(now);
    return holding(column);
}

QWidget* footer(const Parts& parts) {
    auto* row = bare<QHBoxLayout>(8);
    row->addWidget(label(QStringLiteral("Vesk ") + QApplication::applicationVersion(), 11,
                         FontWeight::regular, secondary(parts.palette)));
    row->addStretch(1);
    row->addWidget(plainButton(QStringLiteral("Çık"), callout, FontWeight::regular,
                               secondary(parts.palette), parts.quit));
    return holding(row);
}

} // namespace vesk::qt::settingsview
