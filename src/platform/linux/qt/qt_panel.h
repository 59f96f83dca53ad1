// QtPanel: an overlay panel as a frameless, translucent, override-redirect Qt window.
#pragma once

#include "platform/dispatch.h"
#include "platform/linux/qt/opaque_screen.h"
#include "platform/panel.h"
#include "platform/panel_timeline.h"
#include "scene/scene.h"

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

class QWindow;
class QSize;
class QMouseEvent;
class QPainter;

namespace vesk::qt {

class QtUi;
class PanelWindow;

/// The seam's panel on X11. The window bypasses the window manager (override-redirect): no
/// window manager decorates, places, clamps, focuses or lists it, and it belongs to no desktop
/// so it stays on screen across desktop switches; a window manager's type and state hints
/// would each be honoured by some window managers and not others. It never takes the input
/// focus (WM_HINTS input false, shown without activating) and stays above other windows
/// (`_NET_WM_STATE_ABOVE` for whoever reads it; the UI re-raises panels, in level order, when
/// other windows are restacked over them). Alpha and scene animations run on the Dispatch's
/// clock and are drawn about 60 times a second while they last. Made by `QtUi::makePanel`.
class QtPanel final : public Panel {
public:
    QtPanel(QtUi& ui, Dispatch& dispatch);
    /// Unregisters from the UI and closes the window; pending completions never run.
    ~QtPanel() override;
    QtPanel(const QtPanel&) = delete;
    QtPanel& operator=(const QtPanel&) = delete;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void setLevel(int level) override;
    void setAlpha(double alpha) override;
    void animateAlpha(double alpha, double duration, std::function<void()> completion) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    void setIgnoresMouseEvents(bool ignores) override;
    void setAcceptsMouseMovedEvents(bool accepts) override { acceptsMouseMoved_ = accepts; }
    void setScene(Scene scene) override;
    void animateScene(Scene scene, double duration) override;

    // Backend side.

    int level() const { return level_; }
    /// Grows with every orderFrontRegardless; orders panels of one level.
    std::uint64_t frontStamp() const { return frontStamp_; }
    /// The alpha drawn now (mid-animation values included).
    double alpha() const { return timeline_.alpha(); }
    /// The scene drawn now, mid-animation shapes where they are.
    Scene presentedScene() const { return timeline_.presentedScene(); }
    /// The window, created on first use; mapped while the panel is ordered in with a frame
    /// that has an area (and, without a compositor, something drawn).
    QWindow& window();
    /// Whether the window is mapped now.
    bool mapped() const;
    /// Without a compositor: a window under the panel may have changed; its backdrop is read
    /// again at the next drawing.
    void underChanged();
    /// Redraws; called when the compositing state changes.
    void invalidate();

private:
    friend class PanelWindow;
    void paint(QPainter& painter);
    /// What a mouse event of the panel's window was.
    enum class MouseAction { press, release, motion };
    void mouse(const QMouseEvent& event, MouseAction action);
    /// Something to draw changed: draws once at the next turn of the loop.
    void changed(bool sceneChanged);
    /// Draws the presented scene into the cache and, without a compositor, blends it over the
    /// backdrop.
    void prepare();
    /// Without a compositor: the backdrop for the frame. Read from the windows under the panel
    /// while it is mapped; otherwise (or when they cannot be read) from the screen, before the
    /// window maps (or moves) there so that it never reads the panel itself.
    void takeBackdrop();
    /// The frame in root pixels.
    QRect rootRect() const;
    void updateMapping();
    void startTicking();
    bool animating() const { return timeline_.animating(); }
    QSize deviceSize() const;

    QtUi& ui_;
    Dispatch& dispatch_;
    PanelTimeline timeline_;
    std::unique_ptr<PanelWindow> window_;
    Rect frame_;
    int level_ = 0;
    WorkItem ticker_;
    WorkItem preparing_;
    bool visible_ = false;
    bool ignoresMouseEvents_ = false;
    bool acceptsMouseMoved_ = false;
    std::uint64_t frontStamp_ = 0;
    /// The presented scene as last drawn, in device pixels, and whether it is still current.
    QImage cache_;
    bool cacheValid_ = false;
    /// Without a compositor: what lay under the frame (`backdropRect_`, root pixels) when the
    /// panel was shown, the opaque image drawn, and whether the panel shows anything at all
    /// (when not, the window is unmapped so the live windows below are seen and clicked).
    QImage backdrop_;
    QRect backdropRect_;
    bool backdropStale_ = false;
    QImage opaque_;
    bool nothingShown_ = false;
};

} // namespace vesk::qt
