// An application watcher wired to a window server as the controller wires it, recording what it
// reports, for the watcher cases shared by every backend's tests.
#pragma once

#include "platform/platform.h"
#include "windowsystem/app_watcher.h"
#include "windowsystem/window_server.h"

#include <algorithm>
#include <vector>

namespace vesk::test {

class WatcherRecorder {
public:
    WatcherRecorder(const Platform& platform, WindowServer& server)
        : watcher(platform.windowSystem, platform.workspace)
        , server_(server) {
        watcher.onChange = [this](ProcessId pid) { changes.push_back(pid); };
        watcher.onResize = [this](WindowNumber window) { resized.push_back(window); };
        server_.onNewWindow = [this](WindowNumber window, ProcessId pid) {
            watcher.watchWindow(window, pid);
        };
    }
    ~WatcherRecorder() { server_.onNewWindow = nullptr; }
    WatcherRecorder(const WatcherRecorder&) = delete;
    WatcherRecorder& operator=(const WatcherRecorder&) = delete;

    bool changed(ProcessId pid) const {
        return std::find(changes.begin(), changes.end(), pid) != changes.end();
    }
    bool wasResized(WindowNumber window) const {
        return std::find(resized.begin(), resized.end(), window) != resized.end();
    }

    AppWatcher watcher;
    std::vector<ProcessId> changes;
    std::vector<WindowNumber> resized;

private:
    WindowServer& server_;
};

} // namespace vesk::test
