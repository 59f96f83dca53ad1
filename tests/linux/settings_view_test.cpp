// The settings view in Qt Widgets, off screen: its parts in order, the texts of each state,
// every control's field and action, slider rounding, scrolling and redrawing on a change.
#include "overlays/status_icon.h"
#include "platform/linux/settings/app_entry.h"
#include "platform/linux/settings/settings_view.h"
#include "platform/linux/settings/settings_widgets.h"
#include "platform/linux/tray/template_painter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace vesk::qt {
namespace {

using settingsview::SliderRow;
using settingsview::SpacingPreview;
using settingsview::Tile;

/// What the widgets below root show: label and button texts and their help tooltips (which
/// also carry names cut short on screen).
QStringList texts(const QWidget& root) {
    // Entries follow the widget tree, parents before their children, and repeats are kept. Tests
    // rely on both: value(0) of a part is its topmost text, and count() tells how many widgets
    // show the same word.
    QStringList all;
    // findChildren returns descendants, so the root's own text and tooltip are not in the list.
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && !label->text().isEmpty()) {
            all << label->text();
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
            button && !button->text().isEmpty()) {
            all << button->text();
        }
        if (!widget->toolTip().isEmpty()) {
            all << widget->toolTip();
        }
    }
    return all;
}

/// The first button that shows text itself or holds a label with it.
QAbstractButton* buttonWith(const QWidget& root, const QString& text) {
    // Gives nullptr when no button matches. Otherwise the first match in tree order wins, so a
    // text shown by two buttons finds the earlier one.
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        // Both checks are needed: texts() looks below the button and misses its own text, while
        // tiles carry their words in child labels. The comparison is with a whole text, so "⌃"
        // does not match a button that shows "⌃⌥G".
        if (button->text() == text || texts(*button).contains(text)) {
            return button;
        }
    }
    return nullptr;
}

/// The widgets of one of the view's own classes (they carry no meta-object of their own, so
/// findChildren cannot tell them apart).
template <typename T>
QList<T*> all(const QWidget& root) {
    QList<T*> found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (auto* t = dynamic_cast<T*>(widget)) {
            found << t;
        }
    }
    return found;
}

// Lets posted work finish without a running event loop. processEvents() alone leaves deleteLater()
// objects alive here, because no loop is entered that could collect them, so their deletion is
// sent by hand. The rounds are repeated because handling one event may post the next, as a redraw
// that replaces widgets does.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Fixture whose model has its actions replaced by functions that write one line each into `calls`.
// A test clicks or drags in a view of that model, then compares the log and the model's fields.
// GoogleTest builds a new fixture for each test, so neither log nor model carries over between
// tests.
class SettingsViewTest : public testing::Test {
protected:
    SettingsViewTest() {
        model.status = "2 kart, 3 pencere";
        model.shortcuts = defaultShortcuts();
        // arg() takes the bool as a number, so switching off is logged as "setRunning 0" and
        // switching on as "setRunning 1". The other switches are logged alike.
        model.setRunning = [this](bool on) { calls << QStringLiteral("setRunning %1").arg(on); };
        // Logs the raw value of the choice, so picking the control key gives "choose control".
        model.choose = [this](GestureChoice c) {
            calls << QStringLiteral("choose ") + QString::fromUtf8(c.rawValue().data());
        };
        model.setThreeFingers = [this](bool on) {
            calls << QStringLiteral("setThreeFingers %1").arg(on);
        };
        model.setReversed = [this](bool on) { calls << QStringLiteral("setReversed %1").arg(on); };
        model.setHaptics = [this](bool on) { calls << QStringLiteral("setHaptics %1").arg(on); };
        model.setAutoUpdate = [this](bool on) {
            calls << QStringLiteral("setAutoUpdate %1").arg(on);
        };
        // Doubles print in their shortest form here: 11, 8 and 20 give "setSpacing 11 8 20",
        // without decimals. A value that had not been rounded would show its fraction in the log.
        model.setSpacing = [this](double g, double m, double y) {
            calls << QStringLiteral("setSpacing %1 %2 %3").arg(g).arg(m).arg(y);
        };
        model.checkNow = [this] { calls << QStringLiteral("checkNow"); };
        model.setRecording = [this](bool on) {
            calls << QStringLiteral("setRecording %1").arg(on);
        };
        model.setExcluded = [this](const std::string& b, bool e) {
            calls << QStringLiteral("setExcluded %1 %2").arg(QString::fromStdString(b)).arg(e);
        };
        model.command = [this](CardCommand c) {
            calls << QStringLiteral("command ") + QString::fromUtf8(c.rawValue().data());
        };
        model.openUpdate = [this] { calls << QStringLiteral("openUpdate"); };
        model.openAccessibility = [this] { calls << QStringLiteral("openAccessibility"); };
        model.resetShortcuts();
        // Must come last in the constructor: whatever setting up the model has logged is dropped,
        // and a test starts with an empty log.
        calls.clear();
    }

    // Builds a view on the shared model, so clicks change `model` and a later publish() reaches
    // the view. Without a maximum height the view takes its full height; the quit action is logged
    // as "quit".
    std::unique_ptr<SettingsView> view(std::optional<double> maxHeight = std::nullopt,
                                       RunningIcon runningIcon = {}) {
        return std::make_unique<SettingsView>(
            model, maxHeight, [this] { calls << QStringLiteral("quit"); }, std::move(runningIcon));
    }

    // The views are locals of the tests and are destroyed before this member, so the model
    // outlives them.
    SettingsModel model;
    // The actions in the order they were called, one entry per call. Comparing the whole list also
    // catches a call too many.
    QStringList calls;
};

TEST_F(SettingsViewTest, PartsInOrderWithTheNoticesOnlyWhenDue) {
    // `notices` holds the titles expected between the header and the first section, from top to
    // bottom.
    struct Case {
        const char* name;
        bool permission;
        bool update;
        QStringList notices;
    };
    const Case cases[] = {
        {"neither", false, false, {}},
        {"permission missing", true, false, {QStringLiteral("Erişilebilirlik izni gerekli")}},
        {"new release", false, true, {QStringLiteral("Yeni sürüm: 2.4")}},
        {"both",
         true,
         true,
         {QStringLiteral("Erişilebilirlik izni gerekli"), QStringLiteral("Yeni sürüm: 2.4")}},
    };
    for (const Case& c : cases) {
        model.needsPermission = c.permission;
        // The cases share one model, so both fields are set anew on each pass. Without the reset a
        // release from an earlier case would still be announced in a later one.
        model.update.reset();
        if (c.update) {
            model.update = Release{"2.4", "https://example.invalid/vesk-2.4"};
        }
        auto v = view();
        QStringList order;
        QLayout& stack = *v->content()->layout();
        // Walks the layout's items instead of the widget tree, because the order on screen is the
        // order of the stack.
        for (int i = 0; i < stack.count(); ++i) {
            const QWidget* part = stack.itemAt(i)->widget();
            const QString name = part->objectName();
            // A section carries its title in its object name: "section:Boşluklar" loses the eight
            // characters of "section:" and leaves "Boşluklar".
            if (name.startsWith(QStringLiteral("section:"))) {
                order << name.mid(8);
            } else {
                // The other parts have no such name and are told apart by what they show.
                // contains() compares whole entries, so the footer's "Vesk 2.3" does not pass for
                // the header's "Vesk".
                const QStringList inside = texts(*part);
                // A notice is known by its first text, its title. value(0) gives an empty string
                // for a part without texts, which then fails the comparison below instead of
                // reading past the list.
                order << (inside.contains(QStringLiteral("Vesk"))  ? QStringLiteral("header")
                          : inside.contains(QStringLiteral("Çık")) ? QStringLiteral("footer")
                                                                   : inside.value(0));
            }
        }
        QStringList expected{QStringLiteral("header")};
        expected << c.notices;
        expected << QStringLiteral("Kart değiştirme") << QStringLiteral("Boşluklar")
                 << QStringLiteral("Ekrandaki kart") << QStringLiteral("Kartlara alınmayanlar")
                 << QStringLiteral("Güncellemeler") << QStringLiteral("footer");
        EXPECT_EQ(order, expected) << c.name;
        // The width must stay the same with and without notices; they may add height but must not
        // widen the view.
        EXPECT_EQ(v->sizeHint().width(), 372) << c.name;
        EXPECT_EQ(v->content()->layout()->contentsMargins(), QMargins(14, 14, 14, 14));
        EXPECT_EQ(v->content()->layout()->spacing(), 12);
    }
}

TEST_F(SettingsViewTest, TheTextsOfEveryPart) {
    // Both notices are switched on so that their texts and buttons are in the view as well. The
    // remaining texts come from the model as the fixture leaves it.
    model.needsPermission = true;
    model.update = Release{"2.4", "https://example.invalid/vesk-2.4"};
    auto v = view();
    const QStringList shown = texts(*v);
    const char* const expected[] = {
        "Vesk",
        "2 kart, 3 pencere",
        "Erişilebilirlik izni gerekli",
        "Vesk pencereleri taşıyabilmek için izin bekliyor.",
        "Ayarları aç",
        "İndirip eskisinin üstüne sürükle.",
        "İndir",
        "Super",
        "⌃",
        "⌥",
        "–",
        "+ 2 parmak",
        "kapalı",
        "Super tuşunu tut, iki parmakla kaydır.",
        "Kaydırma yönü",
        "Yukarı kaydırınca gelen kart (iki ve üç parmak).",
        "Sonraki kart",
        "Önceki kart",
        "Üç parmakla da geç",
        "Tuşsuz, üç parmakla kaydır.",
        "Trackpad titreşimi",
        "Her kart geçişinde hafif bir tık.",
        "Pencereler arası",
        "Yatay kenar (sol, sağ)",
        "Dikey kenar (üst, alt)",
        "8 pt",
        "Varsayılan. Super basılıyken ekranda sürükleyerek her kartı ayrı ayarlayabilirsin.",
        "Birleştir",
        "Düzen",
        "Ayır",
        "Yukarı taşı",
        "Aşağı taşı",
        "⌃⌥G",
        "⌃⌥↓",
        "Kısayolları değiştir",
        "Bütün uygulamalar kartlarda. Boyutu sabit bir uygulamayı (ör. Sistem Ayarları) öndeyken "
        "buradan dışlayabilirsin.",
        "Yeni sürümleri otomatik denetle",
        "Şimdi denetle",
        "Vesk 2.3",
        "Çık"};
    // A non-fatal check, so one run names each missing text. The whole text must match one label,
    // button or tooltip; a part of a longer text is not enough.
    for (const char* text : expected) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    }
}

TEST_F(SettingsViewTest, TextsThatFollowTheState) {
    // `set` changes a fresh model before its view is built. `present` must then be shown and
    // `absent` must not, which catches an old text that stays beside the new one.
    struct Case {
        const char* name;
        std::function<void(SettingsModel&)> set;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {"paused",
         [](SettingsModel& m) { m.running = false; },
         {"Duraklatıldı"},
         {"2 kart, 3 pencere"}},
        {"two-finger switching off",
         [](SettingsModel& m) { m.choice = GestureChoice::off; },
         {"İki parmakla geçiş kapalı."},
         {"Super tuşunu tut, iki parmakla kaydır."}},
        {"option",
         [](SettingsModel& m) { m.choice = GestureChoice::option; },
         {"⌥ tuşunu tut, iki parmakla kaydır."},
         {}},
        {"editing shortcuts",
         [](SettingsModel& m) { m.editingShortcuts = true; },
         {"Bitti", "Varsayılanlar"},
         {"Kısayolları değiştir"}},
        {"recording layout",
         [](SettingsModel& m) {
             // The three fields are set by hand to the state of a running recording, without a
             // click. The tile then shows its prompt in place of the shortcut, which is why "⌃⌥L"
             // must be gone.
             m.editingShortcuts = true;
             m.recording = CardCommand::layout;
             m.shortcutNote = settingsnote::pressNewShortcut(CardCommand::layout);
         },
         {"Tuşa bas…",
          "“Düzen” için yeni kısayola bas (⌃, ⌥ ya da Super ile). Vazgeçmek için Esc."},
         {"⌃⌥L"}},
        {"an excluded application and a front one",
         [](SettingsModel& m) {
             // Once the list has an entry, the sentence saying that all applications are on cards
             // must disappear. Each application brings its identifier, a button text and a tooltip
             // for its tile.
             m.excluded = {"org.example.Fixed"};
             m.frontApp = "org.example.Front";
         },
         {"Kartlara al", "Dışla", "org.example.Fixed", "org.example.Front", "Kartlara geri al",
          "Öndeki uygulamayı kartlara alma"},
         {"Bütün uygulamalar kartlarda. Boyutu sabit bir uygulamayı (ör. Sistem Ayarları) "
          "öndeyken buradan dışlayabilirsin."}},
        {"the front application is excluded already",
         [](SettingsModel& m) {
             // The front application is also in the excluded list. It gets the button that takes
             // it back and must not be offered for exclusion a second time.
             m.excluded = {"org.example.Front"};
             m.frontApp = "org.example.Front";
         },
         {"Kartlara al"},
         {"Dışla"}},
        {"an update note",
         [](SettingsModel& m) { m.updateNote = "Vesk güncel."; },
         {"Vesk güncel."},
         {}},
        {"saves that fail",
         [](SettingsModel& m) { m.saveFailed = true; },
         {"Kartlar kaydedilemiyor; son değişiklikler yalnızca bellekte.", "2 kart, 3 pencere"},
         {}},
        {"saves that succeed",
         [](SettingsModel& m) { m.saveFailed = false; },
         {},
         {"Kartlar kaydedilemiyor; son değişiklikler yalnızca bellekte."}},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps changes from leaking into the next. Its actions stay
        // unset, which is enough because nothing is clicked here.
        SettingsModel fresh;
        fresh.status = model.status;
        fresh.shortcuts = defaultShortcuts();
        c.set(fresh);
        SettingsView v(fresh, std::nullopt, [] {});
        const QStringList shown = texts(v);
        for (const QString& text : c.present) {
            EXPECT_TRUE(shown.contains(text)) << c.name << ": " << text.toStdString();
        }
        for (const QString& text : c.absent) {
            EXPECT_FALSE(shown.contains(text)) << c.name << ": " << text.toStdString();
        }
    }
}

TEST_F(SettingsViewTest, EveryControlSetsItsFieldThenCallsItsAction) {
    // These four values bring up the buttons pressed below: the excluded application gives
    // "Kartlara al", the front one "Dışla", the missing permission "Ayarları aç" and the release
    // "İndir".
    model.excluded = {"org.example.Fixed"};
    model.frontApp = "org.example.Front";
    model.needsPermission = true;
    model.update = Release{"2.4", "https://example.invalid/vesk-2.4"};
    // `press` is the text of the button, `calls` the complete log expected after one click.
    // `field` checks the model afterwards and is null where the action has no field to look at.
    struct Case {
        const char* press;
        QStringList calls;
        std::function<bool(const SettingsModel&)> field;
    };
    const Case cases[] = {
        {"⌃",
         {"choose control"},
         [](const SettingsModel& m) { return m.choice == GestureChoice::control; }},
        {"Önceki kart", {"setReversed 1"}, [](const SettingsModel& m) { return m.reversed; }},
        {"Birleştir", {"command merge"}, nullptr},
        {"Kartlara al", {"setExcluded org.example.Fixed 0"}, nullptr},
        {"Dışla", {"setExcluded org.example.Front 1"}, nullptr},
        {"Ayarları aç", {"openAccessibility"}, nullptr},
        {"İndir", {"openUpdate"}, nullptr},
        {"Şimdi denetle", {"checkNow"}, nullptr},
        {"Çık", {"quit"}, nullptr},
        {"Kısayolları değiştir",
         {"setRecording 0"},
         [](const SettingsModel& m) { return m.editingShortcuts; }},
    };
    for (const Case& c : cases) {
        // A new view for each press, built from the model as the earlier presses left it. Clearing
        // the log after building it leaves just what the click itself causes.
        auto v = view();
        calls.clear();
        QAbstractButton* button = buttonWith(*v, QString::fromUtf8(c.press));
        // Fatal, because the next line uses the pointer.
        ASSERT_NE(button, nullptr) << c.press;
        button->click();
        EXPECT_EQ(calls, c.calls) << c.press;
        if (c.field) {
            EXPECT_TRUE(c.field(model)) << c.press;
        }
        // While shortcuts are being edited, a tile starts a recording instead of running its
        // command. Leaving the mode on would change what a following case finds and presses.
        model.editingShortcuts = false;
    }
}

TEST_F(SettingsViewTest, SwitchesSetTheirFields) {
    // Each click flips a switch, so the expected values are the opposites of the starting ones:
    // running, haptics and automatic updates begin on and log 0, three fingers begins off and logs
    // 1.
    model.running = true;
    auto v = view();
    const QList<settingsview::Switch*> switches = all<settingsview::Switch>(*v);
    // Running, three fingers, haptics, automatic updates: in the order shown.
    ASSERT_EQ(switches.size(), 4);
    // No events are processed between the clicks. A redraw replaces the widgets, so the pointers
    // collected above hold just until the next turn of the event loop.
    for (settingsview::Switch* s : switches) {
        s->click();
    }
    EXPECT_EQ(calls, (QStringList{"setRunning 0", "setThreeFingers 1", "setHaptics 0",
                                  "setAutoUpdate 0"}));
    EXPECT_FALSE(model.running);
    EXPECT_TRUE(model.threeFingers);
    EXPECT_FALSE(model.haptics);
    EXPECT_FALSE(model.autoUpdate);
}

// Follows one recording from start to end. The view is redrawn on a later turn of the loop, so the
// model is checked right after each click and the shown texts after settle().
TEST_F(SettingsViewTest, WhileEditingATileRecordsAndDoneEndsTheRecording) {
    model.editingShortcuts = true;
    auto v = view();
    // The same tile runs a command outside editing mode. Here the log must hold the start of a
    // recording and no "command layout".
    buttonWith(*v, QStringLiteral("Düzen"))->click();
    EXPECT_EQ(model.recording, CardCommand::layout);
    EXPECT_EQ(calls, QStringList{"setRecording 1"});
    settle();
    // The view was built again: the tile now asks for a key.
    EXPECT_TRUE(texts(*v).contains(QStringLiteral("Tuşa bas…")));
    calls.clear();
    // The button is looked up again because the redraw has replaced the widgets. This one click
    // has to end the recording, remove the note and leave editing mode, with a single call.
    buttonWith(*v, QStringLiteral("Bitti"))->click();
    EXPECT_EQ(model.recording, std::nullopt);
    EXPECT_EQ(model.shortcutNote, std::nullopt);
    EXPECT_FALSE(model.editingShortcuts);
    EXPECT_EQ(calls, QStringList{"setRecording 0"});
    settle();
    EXPECT_TRUE(texts(*v).contains(QStringLiteral("Kısayolları değiştir")));
}

TEST_F(SettingsViewTest, SlidersRoundHalvesAwayFromZero) {
    auto v = view();
    // The rows come in the order gap, side margin, top and bottom margin; the checks below go by
    // that index.
    QList<SliderRow*> rows = all<SliderRow>(*v);
    ASSERT_EQ(rows.size(), 3);
    // A slider counts tenths of a point, so 800 is a gap of up to 80 points and 1200 a margin of
    // up to 120.
    EXPECT_EQ(rows[0]->slider().maximum(), 800);
    EXPECT_EQ(rows[1]->slider().maximum(), 1200);
    rows[0]->slider().setValue(105); // 10.5 points
    // 10.5 lies exactly between two whole points and goes up to 11; rounding halves to even would
    // give 10.
    EXPECT_EQ(model.gap, 11);
    EXPECT_EQ(rows[0]->valueLabel().text(), QStringLiteral("11 pt"));
    // Below the half it goes down: 204 tenths are 20.4 points and become 20.
    rows[2]->slider().setValue(204); // 20.4 points
    EXPECT_EQ(model.marginY, 20);
    // Each move passes all three values and not just the changed one, so the second call repeats
    // the gap of 11 set by the first. The 8s are the untouched starting values.
    EXPECT_EQ(calls, (QStringList{"setSpacing 11 8 8", "setSpacing 11 8 20"}));
    // The text drops the fraction instead of rounding it: 8.9 reads "8 pt". A value therefore has
    // to be rounded before it gets here, as the sliders do.
    EXPECT_EQ(settingsview::pointsText(8.9), QStringLiteral("8 pt"));
}

TEST_F(SettingsViewTest, ArrowKeysMoveAFocusedSliderByWholePointsThroughARebuild) {
    auto v = view();
    v->resize(v->sizeHint());
    v->show();
    settle();
    // Sends a key to whichever widget has the focus at that moment. Looking it up for each press
    // is the point of the test: after a rebuild it must be the new slider. Without a focused
    // widget the result is false and the caller's assertion fails.
    const auto key = [&v](int code) {
        QWidget* focused = v->focusWidget();
        if (focused == nullptr) {
            return false;
        }
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        // sendEvent() delivers at once and does not take the event, so an event on the stack is
        // fine and the model can be read right after the press.
        QApplication::sendEvent(focused, &press);
        return true;
    };
    all<SliderRow>(*v)[0]->slider().setFocus();
    ASSERT_TRUE(key(Qt::Key_Right));
    // One press moves from 8 to 9, a whole point, although the slider itself counts in tenths.
    EXPECT_EQ(model.gap, 9);
    // Anything that publishes builds the view again; the same slider keeps the keys.
    model.publish();
    settle();
    ASSERT_TRUE(key(Qt::Key_Left));
    // There is no settle() between the two presses, so the second must start from the value the
    // first has just set: 9, 8, 7.
    ASSERT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(model.gap, 7);
    // The row is fetched again because the one focused at the start was replaced by the rebuild.
    EXPECT_EQ(all<SliderRow>(*v)[0]->valueLabel().text(), QStringLiteral("7 pt"));
    EXPECT_EQ(calls, (QStringList{"setSpacing 9 8 8", "setSpacing 8 8 8", "setSpacing 7 8 8"}));
}

TEST_F(SettingsViewTest, SelectedTilesDrawTheirTextInWhite) {
    // `selected` is the number of tiles that must be selected at once: one gesture choice and one
    // direction make 2, and a tile that is recording makes 3.
    struct Case {
        const char* name;
        std::function<void(SettingsModel&)> set;
        int selected;
    };
    const Case cases[] = {
        {"fn", [](SettingsModel& m) { m.choice = GestureChoice::fn; }, 2},
        {"control", [](SettingsModel& m) { m.choice = GestureChoice::control; }, 2},
        {"off and the previous card",
         [](SettingsModel& m) {
             // Moves the selection in both groups away from the tiles the first case has selected,
             // so other tiles are drawn as selected too.
             m.choice = GestureChoice::off;
             m.reversed = true;
         },
         2},
        {"recording",
         [](SettingsModel& m) {
             m.editingShortcuts = true;
             m.recording = CardCommand::merge;
         },
         3},
    };
    // The gray level of the fill is the reference. Text drawn over it in white can only make a
    // pixel lighter than this.
    const int navyGray = qGray(settingsstyle::navy.rgb());
    for (const Case& c : cases) {
        SettingsModel fresh;
        fresh.shortcuts = defaultShortcuts();
        c.set(fresh);
        SettingsView v(fresh, std::nullopt, [] {});
        v.resize(v.sizeHint());
        int selected = 0;
        for (Tile* tile : all<Tile>(v)) {
            if (!tile->selected()) {
                continue;
            }
            ++selected;
            // White on navy blends only into lighter colours: anything darker is dark ink.
            const QImage image = tile->grab().toImage();
            // Counts pixels over the whole tile, because the position of the glyphs depends on the
            // font.
            int dark = 0;
            int light = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Pixels that are not fully opaque, such as those at a rounded edge, are left
                    // out; their colour is not that of text on the fill.
                    if (qAlpha(pixel) == 255) {
                        // A pixel counts as dark when it is more than 8 gray levels below the
                        // fill, which leaves room for small rounding differences in drawing.
                        dark += qGray(pixel) < navyGray - 8 ? 1 : 0;
                        light += qGray(pixel) > 200 ? 1 : 0;
                    }
                }
            }
            const QString shown = texts(*tile).join(u' ');
            EXPECT_EQ(dark, 0) << c.name << ": " << shown.toStdString();
            // Guards the check above: a tile without any visible text would have no dark pixels
            // either.
            EXPECT_GT(light, 10) << c.name << ": " << shown.toStdString();
        }
        // Fails when the loop found no selected tile at all, in which case nothing in it would
        // have been checked.
        EXPECT_EQ(selected, c.selected) << c.name;
    }
}

TEST_F(SettingsViewTest, NoOneLineTextIsCutShort) {
    struct Case {
        const char* name;
        std::function<void(SettingsModel&)> set;
    };
    // A vector and not an array, because the loop below adds one recording case for each command.
    std::vector<Case> cases{
        {"plain", [](SettingsModel&) {}},
        {"editing", [](SettingsModel& m) { m.editingShortcuts = true; }},
        {"a shortcut with Super",
         [](SettingsModel& m) {
             m.editingShortcuts = true;
             // This shortcut is written out as "⌃Super+L" and needs more room in its tile than the
             // default "⌃⌥L".
             m.shortcuts[CardCommand::layout] =
                 Shortcut{keycode::l, hotkeymod::control | hotkeymod::command, "L"};
         }},
    };
    // The prompt takes the place of the shortcut in the tile of the recorded command, so each tile
    // has to prove that it has room for it. The command is captured by value because the cases run
    // after this loop has ended.
    for (const CardCommand command : CardCommand::allCases()) {
        cases.push_back({"recording", [command](SettingsModel& m) {
                             m.editingShortcuts = true;
                             m.recording = command;
                         }});
    }
    for (const Case& c : cases) {
        SettingsModel fresh;
        fresh.shortcuts = defaultShortcuts();
        // (A name longer than its tile is cut short on purpose, with the whole as a tooltip.)
        fresh.excluded = {"XTerm"};
        c.set(fresh);
        SettingsView v(fresh, std::nullopt, [] {});
        v.resize(v.sizeHint());
        // The view has to be shown and laid out first: the labels of a hidden window are not
        // visible, and the loop would skip them all.
        v.show();
        settle();
        for (const QLabel* label : v.findChildren<QLabel*>()) {
            // A label that wraps may be narrower than its hint, since the text goes on in the next
            // line.
            if (label->wordWrap() || label->text().isEmpty() || !label->isVisible()) {
                continue;
            }
            // The size hint of a one-line label is the room its whole text needs; with less the
            // end is cut off.
            EXPECT_GE(label->width(), label->sizeHint().width())
                << c.name << ": " << label->text().toStdString();
            // Catches a text shortened before it was given to the label: it fits its label and
            // passes the width check, but ends in "…". The recording prompt is allowed because it
            // is written with one.
            EXPECT_TRUE(label->text() == QStringLiteral("Tuşa bas…") ||
                        !label->text().endsWith(u'…'))
                << c.name << ": " << label->text().toStdString();
        }
    }
}

TEST_F(SettingsViewTest, ModifiersShowAsTheKeysOfThisPlatform) {
    // On X11 fn and command are both Super; the model's own texts keep their glyphs.
    model.shortcuts[CardCommand::merge] =
        Shortcut{keycode::g, hotkeymod::control | hotkeymod::command, "G"};
    // Editing mode together with the note brings up the shortcut labels, the spacing hint and the
    // sentence about pressing a new shortcut, which name modifiers in different ways.
    model.editingShortcuts = true;
    model.shortcutNote = settingsnote::pressNewShortcut(CardCommand::layout);
    struct Case {
        GestureChoice choice;
        QString line;
    };
    // Two different choices must give the same sentence, as both stand for the Super key here;
    // control keeps its glyph.
    const Case cases[] = {
        {GestureChoice::fn, QStringLiteral("Super tuşunu tut, iki parmakla kaydır.")},
        {GestureChoice::command, QStringLiteral("Super tuşunu tut, iki parmakla kaydır.")},
        {GestureChoice::control, QStringLiteral("⌃ tuşunu tut, iki parmakla kaydır.")},
    };
    for (const Case& c : cases) {
        model.choice = c.choice;
        auto v = view();
        const QStringList shown = texts(*v);
        EXPECT_TRUE(shown.contains(c.line)) << c.line.toStdString();
        // count() compares whole entries, so the sentences that mention Super do not add to the
        // two.
        EXPECT_EQ(shown.count(QStringLiteral("Super")), 2) << "the fn and ⌘ tiles";
        // A key written as a word is set off with a plus, so control and command with G read
        // "⌃Super+G", while glyphs stand side by side as in "⌃⌥L".
        for (const char* text :
             {"⌃", "⌥", "⌃Super+G", "⌃⌥L",
              "Varsayılan. Super basılıyken ekranda sürükleyerek her kartı ayrı "
              "ayarlayabilirsin.",
              "“Düzen” için yeni kısayola bas (⌃, ⌥ ya da Super ile). Vazgeçmek için Esc."}) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
        }
        // Covers the whole view, tooltips included, so a text that is not in the list above cannot
        // bring back the other platform's key names.
        for (const QString& text : shown) {
            EXPECT_FALSE(text.contains(u'⌘') || text.startsWith(QStringLiteral("fn ")))
                << text.toStdString();
        }
    }
    // Read after several views have shown these values: the replacement happens on the way to the
    // screen and must not be written back into the model.
    EXPECT_EQ(model.shortcutNote, settingsnote::pressNewShortcut(CardCommand::layout));
    EXPECT_EQ(model.shortcuts[CardCommand::merge].label(), "⌃⌘G");
}

TEST_F(SettingsViewTest, APublishedChangeIsDrawnAtTheNextTurn) {
    auto v = view();
    model.status = "1 kart, 1 pencere";
    model.publish();
    // publish() must not redraw at once. A control that publishes from its own click handler would
    // otherwise be replaced while that handler is still running.
    EXPECT_FALSE(texts(*v).contains(QStringLiteral("1 kart, 1 pencere")));
    settle();
    EXPECT_TRUE(texts(*v).contains(QStringLiteral("1 kart, 1 pencere")));
}

TEST_F(SettingsViewTest, AMaximumHeightScrollsTheContent) {
    auto full = view();
    // The natural height, measured on a view without a limit, is the reference for the scrolling
    // checks below.
    const int fitting = full->sizeHint().height();
    // Makes sure that a limit of 300 really is too small for the content.
    EXPECT_GT(fitting, 600);
    auto v = view(300);
    ASSERT_NE(v->scrollArea(), nullptr);
    // The hint takes the limit as its height and keeps the full width.
    EXPECT_EQ(v->sizeHint(), QSize(372, 300));
    v->resize(v->sizeHint());
    v->show();
    settle();
    EXPECT_EQ(v->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The bar's range is the content's height less the visible part, roughly `fitting` - 300. The
    // 40 leaves room for small differences: a view 700 high must scroll by more than 360.
    EXPECT_GT(v->scrollArea()->verticalScrollBar()->maximum(), fitting - 300 - 40);
    // Without a limit no scroll area is created, so callers have to expect a null pointer.
    EXPECT_EQ(full->scrollArea(), nullptr);
}

TEST_F(SettingsViewTest, WritesEveryPartAsAPicture) {
    // Turns on the optional parts together, including states that otherwise come one at a time, so
    // that one picture shows them all.
    model.needsPermission = true;
    model.update = Release{"2.4", "https://example.invalid/vesk-2.4"};
    model.excluded = {"org.example.Fixed", "Xvfb"};
    model.frontApp = "org.example.Front";
    model.editingShortcuts = true;
    model.recording = CardCommand::split;
    model.shortcutNote = settingsnote::pressNewShortcut(CardCommand::split);
    model.updateNote = "Vesk güncel.";
    model.saveFailed = true;
    auto v = view();
    v->resize(v->sizeHint());
    const QImage picture = v->grab().toImage();
    // Saving an image does not create missing directories. mkpath() also succeeds when the
    // directory exists already, so the test can be repeated.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(VESK_TEST_OUTPUT_DIR)));
    ASSERT_TRUE(picture.save(QStringLiteral(VESK_TEST_OUTPUT_DIR "/settings-view.png")));
    // Its rounded background: the window colour inside, nothing at the corner.
    EXPECT_EQ(picture.pixelColor(186, 4).rgb(), v->palette().color(QPalette::Window).rgb());
    // One pixel per point. The pixel checked above depends on it: x 186 is the middle of 372, and
    // y 4 lies in the margin of 14 above the first part.
    EXPECT_EQ(picture.width(), 372);
}

TEST(SpacingPreviewTest, WindowsFollowTheScaledGapAndMargins) {
    struct Case {
        double gap, margin, marginY;
        QRectF first, second;
    };
    // A 302.4 × 96 preview is a fifth of 1512 wide.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 151.2, 96}, {151.2, 0, 151.2, 96}},
        {10, 20, 90, {4, 9.6, 146.2, 76.8}, {152.2, 9.6, 146.2, 76.8}},
        // Margins too large: the windows keep 6 points.
        {0, 1000, 900, {200, 96, 6, 6}, {206, 96, 6, 6}},
    };
    for (const Case& c : cases) {
        // Case two by numbers: across, a gap of 10 becomes 2 and a margin of 20 becomes 4, leaving
        // (302.4 - 8 - 2) / 2 = 146.2 for each window; the second starts at 4 + 146.2 + 2 = 152.2.
        // Down, the full 96 stand for 900, so 90 becomes 9.6 and the height is 96 - 19.2 = 76.8.
        const auto [first, second] =
            SpacingPreview::windows(QSizeF(302.4, 96), c.gap, c.margin, c.marginY);
        for (const auto& [got, want] : {std::pair{first, c.first}, std::pair{second, c.second}}) {
            // Compared with a tolerance because values such as 302.4 have no exact binary form.
            EXPECT_NEAR(got.x(), want.x(), 1e-9);
            EXPECT_NEAR(got.y(), want.y(), 1e-9);
            EXPECT_NEAR(got.width(), want.width(), 1e-9);
            EXPECT_NEAR(got.height(), want.height(), 1e-9);
        }
    }
}

TEST(AppEntryTest, FindsTheEntryByClassThenByFileNameAndAlwaysAnIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("applications")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pixmaps")));
    // Returns nothing because ASSERT_TRUE leaves a function with a plain return. A failure here
    // ends just this helper, not the test.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.path() + QStringLiteral("/applications/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The file name does not match "XTerm", so the entry can be found by StartupWMClass alone. The
    // second Name belongs to an action's group and must not replace the entry's own.
    write("debian-xterm.desktop", "[Desktop Entry]\nName=XTerm\nStartupWMClass=XTerm\n"
                                  "Icon=mini.vesk-test\n[Desktop Action new]\nName=Yeni\n");
    // Has no class, so it must be found by its file name; asking for "XClock" also shows that
    // upper and lower case do not matter there.
    write("xclock.desktop", "[Desktop Entry]\nName=Saat\n");
    // The Name stands outside the entry's group and must be ignored, which leaves the identifier
    // "broken" as the name.
    write("broken.desktop", "no group at all\nName=Wrong\n");
    // As Debian names xterm's icon: no theme has it, the pixmaps hold it with its size.
    QImage pixmap(48, 48, QImage::Format_ARGB32);
    pixmap.fill(QColor(0, 160, 0));
    ASSERT_TRUE(pixmap.save(dir.path() + QStringLiteral("/pixmaps/mini.vesk-test_48x48.png")));
    const std::vector<std::string> dirs{dir.path().toStdString()};

    const AppEntry xterm = appEntry("XTerm", {}, dirs);
    EXPECT_EQ(xterm.name, QStringLiteral("XTerm"));
    ASSERT_FALSE(xterm.icon.isNull());
    // The green centre shows that this very pixmap was used and not a fallback icon.
    EXPECT_EQ(xterm.icon.pixelColor(24, 24), QColor(0, 160, 0));
    EXPECT_EQ(appEntry("XClock", {}, dirs).name, QStringLiteral("Saat"));
    EXPECT_EQ(appEntry("broken", {}, dirs).name, QStringLiteral("broken"));
    EXPECT_EQ(appEntry("org.example.Missing", {}, dirs).name,
              QStringLiteral("org.example.Missing"));
    // Without an icon of their own: the theme's, or the generic symbol.
    for (const char* applicationId : {"XClock", "broken", "org.example.Missing"}) {
        // Which icon the theme gives depends on the machine, so the test asks just that there is
        // one.
        EXPECT_FALSE(appEntry(applicationId, {}, dirs).icon.isNull()) << applicationId;
    }
    // A running application's icon comes before those; the one its entry names before it.
    QImage running(16, 16, QImage::Format_ARGB32);
    running.fill(QColor(200, 0, 0));
    for (const char* applicationId : {"XClock", "org.example.Missing"}) {
        EXPECT_EQ(appEntry(applicationId, running, dirs).icon.pixelColor(8, 8), QColor(200, 0, 0))
            << applicationId;
    }
    EXPECT_EQ(appEntry("XTerm", running, dirs).icon.pixelColor(24, 24), QColor(0, 160, 0));
}

TEST_F(SettingsViewTest, EveryApplicationTileShowsAnIcon) {
    model.excluded = {"org.example.Fixed"};
    model.frontApp = "org.example.Front";
    auto v = view();
    // An excluded application that runs shows its own icon (no desktop entry names one).
    QImage own(32, 32, QImage::Format_ARGB32);
    own.fill(QColor(200, 0, 0));
    // The function stands for the icons of running applications; a null image means that it has
    // none to offer. It refers to `own`, which is declared earlier and so outlives the view.
    const auto running = view(std::nullopt, [&](const std::string& applicationId) {
        return applicationId == "org.example.Fixed" ? own : QImage();
    });
    const auto badges = running->findChildren<QLabel*>(QStringLiteral("badgeIcon"));
    ASSERT_EQ(badges.size(), 2);
    // The excluded application comes first and the front one second. The second must not be red,
    // or the icon of one application would have been given to both.
    EXPECT_EQ(badges[0]->pixmap().toImage().pixelColor(14, 14), QColor(200, 0, 0));
    EXPECT_NE(badges[1]->pixmap().toImage().pixelColor(14, 14), QColor(200, 0, 0));
    int icons = 0;
    for (const QLabel* label : v->findChildren<QLabel*>(QStringLiteral("badgeIcon"))) {
        ++icons;
        const QPixmap pixmap = label->pixmap();
        ASSERT_FALSE(pixmap.isNull());
        const QImage image = pixmap.toImage();
        // A pixmap can be there and still be fully transparent. More than a quarter of its pixels
        // must show something: for 32 by 32 that is more than 256.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, image.width() * image.height() / 4);
    }
    // Fails when the loop found no badge and so checked nothing.
    EXPECT_EQ(icons, 2);
}

TEST(TemplatePainterTest, TheBadgeChangesOnlyTheTopRightCorner) {
    const QImage plain = renderTemplate(StatusIcon::image(false), Qt::black, 36);
    const QImage badged = renderTemplate(StatusIcon::image(true), Qt::black, 36);
    int inCorner = 0;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 36; ++x) {
            // At this scale the badge reaches from x 24.4 and ends at y 12, so the pixels it may
            // touch begin at column 24 and stop before row 12.
            const bool corner = x >= 24 && y < 12; // (12.2, 0, 6, 6) at two pixels a point
            if (plain.pixel(x, y) != badged.pixel(x, y)) {
                EXPECT_TRUE(corner) << x << "," << y;
                inCorner += corner ? 1 : 0;
            }
        }
    }
    // Two equal images would pass the loop above; the badge has to change a visible number of
    // pixels.
    EXPECT_GT(inCorner, 20);
    // The front card is ink, its window dots are cut out of it.
    EXPECT_EQ(qAlpha(plain.pixel(18, 20)), 255);
    // The point (4.3, 8.1) is at pixel (8, 16) after doubling and cutting the fraction. It lies in
    // a window dot and must be fully transparent.
    EXPECT_EQ(qAlpha(plain.pixel(static_cast<int>(4.3 * 2), static_cast<int>(8.1 * 2))), 0);
}

} // namespace
} // namespace vesk::qt
