// OwnWindowPlacement: the program's own windows placed by KWin's script, since a Wayland client
// cannot place its own windows.
#pragma once

#include "platform/dispatch.h"
#include "platform/kwin/kwin_window_system.h"
#include "platform/linux/qt/qt_ui.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vesk::plasma {

/// Each window told of is found among KWin's windows by this process's id and its title, then
/// placed there (above the others, on every desktop, out of the task bar and switcher). The
/// work runs on a queue of its own: a window just shown reaches KWin only once Qt's loop has
/// turned, and waiting for it there would stop that loop. Of several frames told for one window
/// before its turn, the last is placed. A shown-again window is a new one to KWin (Qt makes a
/// new surface role for it): a placement answered "gone" looks the title up again once.
class OwnWindowPlacement final : public qt::OwnWindowPlacer {
public:
    OwnWindowPlacement(Dispatch& dispatch, kwin::KWinWindowSystem& windows);
    /// Returns once the placement running (if any) has ended.
    ~OwnWindowPlacement() override;

    void place(const std::string& title, const Rect& frame) override;

private:
    void run(const std::string& title);
    /// KWin's frame (top-left origin) of a frame in bottom-left points.
    std::optional<Rect> kwinFrame(const Rect& frame);

    kwin::KWinWindowSystem& windows_;
    std::mutex lock_;
    /// The frame each title waits to be placed at; a title is here while its job is queued.
    std::map<std::string, Rect> waiting_;
    /// KWin's window of each title, as last found (the queue's only).
    std::map<std::string, WindowNumber> found_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace vesk::plasma
