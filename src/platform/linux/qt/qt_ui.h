// QtUi: the seam's UI services with Qt on X11: overlay panels, appearance, symbols, text size.
#pragma once

#include "platform/dispatch.h"
#include "platform/linux/qt/image_table.h"
#include "platform/linux/qt/qt_panel.h"
#include "platform/linux/qt/ui_desktop.h"
#include "platform/ui.h"

#include <QPalette>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWindow;

namespace vesk::qt {

/// Places the program's own windows where the window system does not let a client place its
/// own (Wayland): told, on the main thread, each time one of them is shown or moved.
class OwnWindowPlacer {
public:
    virtual ~OwnWindowPlacer() = default;
    /// The window titled `title` (unique among the program's windows) was shown at `frame`
    /// (screen points, bottom-left origin), or moved there while shown.
    virtual void place(const std::string& title, const Rect& frame) = 0;
};

/// Needs a QGuiApplication (or QApplication); panels show on its display, which must be the
/// desktop's. Keeps the panels it made stacked by level above every other window. Must outlive
/// its panels. Main thread only.
class QtUi final : public UI {
public:
    QtUi(Dispatch& dispatch, UiDesktop& desktop);
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    std::unique_ptr<Panel> makePanel() override;
    /// Dark when the application palette is (its window colour darker than its text), else
    /// light: the desktop's theme when Qt has a platform theme for it, light by default.
    Appearance appearance() override;
    /// A handle for every name the symbol library draws (see symbols.h); none for others.
    std::optional<Image> symbol(std::string_view name,
                                std::string_view accessibilityDescription) override;
    /// The text's advance and line height in the system font, plus the label's padding.
    Size textSize(std::string_view text, double fontSize, FontWeight weight) override;

    /// The appearance a palette stands for.
    static Appearance appearanceOf(const QPalette& palette);

    // Backend side.

    const ImageSource& images() const { return images_; }
    /// The primary monitor in X root coordinates (the origin of global coordinates).
    Rect primaryMonitor() { return desktop_.primaryMonitor(); }
    /// Whether panels draw translucently (a compositor runs), as last read.
    bool composited() const { return composited_; }
    /// Reads the compositing state; every panel is drawn again when it changed.
    void refreshCompositing();
    /// A panel frame (screen points, bottom-left origin) as Qt's window geometry: X root
    /// coordinates around the primary monitor, divided by the window's device pixel ratio.
    QRect nativeRect(const Rect& frame, double devicePixelRatio);
    /// The screen's pixels in root pixels, as shown now without the window `hidden`; null
    /// when they cannot be read.
    QImage snapshot(const QRect& root, std::uint32_t hidden) {
        return desktop_.snapshot(root, hidden);
    }
    /// Without a compositor, keeps what lies under the mapped panels readable while any is
    /// mapped (or one is `aboutToMap`), and lets go of it otherwise.
    void watchUnder(bool aboutToMap);
    /// What lies under the program's own windows in root pixels while they stay mapped; null
    /// when it cannot be read.
    QImage under(const QRect& root);
    /// What a translucent panel is blended over without a compositor when nothing of the
    /// screen can be read: the appearance's window colour.
    static QColor background();
    /// Raises the mapped panels in level order, the last ordered front last within a level.
    void restack();
    /// Another top-level window was mapped or restacked, perhaps over the panels: they are
    /// raised again at the next turn of the loop. Windows of the panels themselves are ignored.
    void windowRestacked(std::uint32_t window);
    std::uint64_t nextFrontStamp() { return ++frontStamps_; }
    /// Every living panel, in creation order.
    const std::vector<QtPanel*>& panels() const { return panels_; }
    /// Keeps a window of the program's own (the settings window) above every panel while it is
    /// visible: raised last at each restack; null lets go of it.
    void setTopWindow(QWindow* window) { top_ = window; }
    /// Who places the program's windows from now on; null (the default, as on X11) leaves it
    /// to Qt's window geometry.
    void setPlacer(OwnWindowPlacer* placer) { placer_ = placer; }
    /// One of the program's windows was shown at frame or moved there: told to the placer.
    void placed(const QWindow& window, const Rect& frame);
    /// A window title no other window of the program has: base and a number.
    std::string uniqueTitle(const std::string& base) {
        return base + " " + std::to_string(++titles_);
    }

private:
    friend class QtPanel;
    void remove(QtPanel* panel);

    Dispatch& dispatch_;
    UiDesktop& desktop_;
    ImageTable images_;
    std::vector<QtPanel*> panels_;
    std::uint64_t frontStamps_ = 0;
    bool composited_ = false;
    WorkItem pendingRestack_;
    QWindow* top_ = nullptr;
    OwnWindowPlacer* placer_ = nullptr;
    int titles_ = 0;
};

} // namespace vesk::qt
