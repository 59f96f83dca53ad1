// Making panels, keeping them stacked, and the appearance, symbol and text queries.
#include "platform/linux/qt/qt_ui.h"

#include "platform/linux/qt/symbols.h"
#include "platform/linux/qt/system_font.h"
#include "platform/linux/x11/frames.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace vesk::qt {

// The icon lookup keeps a reference to `desktop`, so the desktop must outlive this object. The
// compositing state is read once here, so `refreshCompositing` acts only on a later change.
QtUi::QtUi(Dispatch& dispatch, UiDesktop& desktop)
    : dispatch_(dispatch)
    , desktop_(desktop)
    , images_([&desktop](Image image) { return desktop.icon(image); })
    , composited_(desktop.composited()) {}

QtUi::~QtUi() {
    // The queued restack captures `this` and must not run after the object is gone.
    pendingRestack_.cancel();
}

std::unique_ptr<Panel> QtUi::makePanel() {
    auto panel = std::make_unique<QtPanel>(*this, dispatch_);
    // A borrowed pointer: the caller owns the panel, whose destructor calls `remove`, so this
    // object must outlive its panels.
    panels_.push_back(panel.get());
    return panel;
}

Appearance QtUi::appearance() {
    return appearanceOf(QGuiApplication::palette());
}

Appearance QtUi::appearanceOf(const QPalette& palette) {
    const float window = palette.color(QPalette::Window).lightnessF();
    const float text = palette.color(QPalette::WindowText).lightnessF();
    // Compares the two lightnesses with no fixed threshold: window 0.2 under text 0.9 is dark;
    // equal values count as light.
    return window < text ? Appearance::dark : Appearance::light;
}

QColor QtUi::background() {
    return QGuiApplication::palette().color(QPalette::Window);
}

std::optional<Image> QtUi::symbol(std::string_view name,
                                  std::string_view accessibilityDescription) {
    // A name without a path at regular weight gets no handle, so nothing is registered for it.
    if (!symbolPath(name, FontWeight::regular)) {
        return std::nullopt;
    }
    return images_.symbol(name, accessibilityDescription);
}

Size QtUi::textSize(std::string_view text, double fontSize, FontWeight weight) {
    return labelSize(text, fontSize, weight);
}

void QtUi::refreshCompositing() {
    const bool now = desktop_.composited();
    if (now == composited_) {
        return;
    }
    // Stored before the loop because `invalidate` asks `composited()` and hides a mapped window
    // only when the new state is false.
    composited_ = now;
    for (QtPanel* panel : panels_) {
        panel->invalidate();
    }
    watchUnder(false);
}

void QtUi::watchUnder(bool aboutToMap) {
    const bool anyMapped = std::any_of(panels_.begin(), panels_.end(),
                                       [](const QtPanel* panel) { return panel->mapped(); });
    // `aboutToMap` stands for a panel that is still hidden: it needs the watch before its window
    // shows, when `anyMapped` can't count it yet.
    desktop_.watchUnder(!composited_ && (aboutToMap || anyMapped));
}

QImage QtUi::under(const QRect& root) {
    std::vector<std::uint32_t> own;
    for (QtPanel* panel : panels_) {
        if (panel->mapped()) {
            own.push_back(static_cast<std::uint32_t>(panel->window().winId()));
        }
    }
    if (top_ != nullptr && top_->isVisible()) {
        own.push_back(static_cast<std::uint32_t>(top_->winId()));
    }
    return desktop_.under(root, own, background());
}

QRect QtUi::nativeRect(const Rect& frame, double devicePixelRatio) {
    const Rect primary = desktop_.primaryMonitor();
    const Rect global = x11::flipped(frame, primary);
    const Point root = x11::globalToRoot(global.origin(), primary);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Whole pixels by the edges, so that neighbouring frames meet without a gap.
    const auto edge = [ratio](double v) {
        // At ratio 2, a frame from 101 to 202 gets edges 51 and 101, and its neighbour starts at
        // 101 too; rounding the width separately could leave a gap. The clamp comes before the
        // cast, keeping huge values within int.
        return static_cast<int>(std::clamp(std::round(v / ratio), -32767.0, 32767.0));
    };
    const int left = edge(root.x);
    const int top = edge(root.y);
    const int right = edge(root.x + global.width);
    const int bottom = edge(root.y + global.height);
    // A sliver whose edges round to the same pixel still gets a size of 1.
    return {left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

void QtUi::restack() {
    std::vector<QtPanel*> mapped;
    std::copy_if(panels_.begin(), panels_.end(), std::back_inserter(mapped),
                 [](const QtPanel* p) { return p->mapped(); });
    std::stable_sort(mapped.begin(), mapped.end(), [](const QtPanel* a, const QtPanel* b) {
        if (a->level() != b->level()) {
            return a->level() < b->level();
        }
        return a->frontStamp() < b->frontStamp();
    });
    // Raised from lowest to highest, so the last one ends on top: level 3 stamp 5, level 3 stamp
    // 7, then level 8 stamp 1.
    for (QtPanel* panel : mapped) {
        panel->window().raise();
    }
    if (top_ != nullptr && top_->isVisible()) {
        top_->raise();
    }
}

void QtUi::windowRestacked(std::uint32_t window) {
    const bool topShown = top_ != nullptr && top_->isVisible();
    if (topShown && top_->winId() == window) {
        return;
    }
    bool any = topShown;
    for (QtPanel* panel : panels_) {
        if (!panel->mapped()) {
            continue;
        }
        // Our own raises come back as restack events too.
        if (panel->window().winId() == window) {
            // Without this return each raise would schedule another restack, without end.
            return;
        }
        any = true;
    }
    if (!composited_) {
        // It may have moved or changed under them.
        for (QtPanel* panel : panels_) {
            if (panel->mapped()) {
                panel->underChanged();
            }
        }
    }
    // A burst of restack events shares one queued pass.
    if (any && !pendingRestack_.isPending()) {
        pendingRestack_ = dispatch_.after(0, [this] { restack(); });
    }
}

void QtUi::placed(const QWindow& window, const Rect& frame) {
    if (placer_ != nullptr && !frame.isEmpty()) {
        placer_->place(window.title().toStdString(), frame);
    }
}

void QtUi::remove(QtPanel* panel) {
    std::erase(panels_, panel);
    // Comes after the erase: a panel being destroyed may still be mapped and would keep the watch
    // on.
    watchUnder(false);
}

} // namespace vesk::qt
